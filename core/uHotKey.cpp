/*
 * Keeps the global hot key as text in the settings. An unset value means the default, and the word
 * stored for "off" maps to an empty string, so empty in either direction means no hot key.
 */
#include "uHotKey.h"

#include "uSettings.h"

#include <QKeySequence>

namespace {

const char* const HotKeySetting = "hotkey";
const char* const HotKeyOff = "none";

} // namespace

QString DefaultHotKey() {
    return QStringLiteral("Alt+Shift+K");
}

QString StoredHotKey() {
    const QString stored = QString::fromStdString(ReadSetting(HotKeySetting));
    if (stored.isEmpty())
        return DefaultHotKey();
    return stored == QLatin1String(HotKeyOff) ? QString() : stored;
}

void StoreHotKey(const QString& keys) {
    WriteSetting(HotKeySetting, keys.isEmpty() ? HotKeyOff : keys.toStdString());
}

QString ShownHotKey(const QString& keys) {
    return QKeySequence::fromString(keys, QKeySequence::PortableText)
        .toString(QKeySequence::NativeText);
}
