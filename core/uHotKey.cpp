#include "uHotKey.h"

#include "Platform.h"

#include <QKeySequence>

namespace {

const char* const HotKeySetting = "hotkey";
const char* const HotKeyOff = "none";

} // namespace

QString DefaultHotKey() {
    return QStringLiteral("Alt+Shift+K");
}

QString StoredHotKey() {
    const QString stored = QString::fromStdString(platform().readSetting(HotKeySetting));
    if (stored.isEmpty())
        return DefaultHotKey();
    return stored == QLatin1String(HotKeyOff) ? QString() : stored;
}

void StoreHotKey(const QString& keys) {
    platform().writeSetting(HotKeySetting, keys.isEmpty() ? HotKeyOff : keys.toStdString());
}

QString ShownHotKey(const QString& keys) {
    return QKeySequence::fromString(keys, QKeySequence::PortableText)
        .toString(QKeySequence::NativeText);
}
