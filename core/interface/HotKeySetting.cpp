/*
 * Maps the "hotkey" setting to key text: nothing stored gives the default, the marker "none" gives
 * an empty (off) key, and an empty key is stored as that marker.
 */
#include "HotKeySetting.h"

#include "PortableSettings.h"

#include <QKeySequence>

namespace {

const char* const HotKeySetting = "hotkey";
const char* const HotKeyOff = "none";

} // namespace

QString defaultHotKey() {
    return QStringLiteral("Alt+Shift+K");
}

QString storedHotKey() {
    const QString stored = QString::fromStdString(readSetting(HotKeySetting));
    if (stored.isEmpty())
        return defaultHotKey();
    return stored == QLatin1String(HotKeyOff) ? QString() : stored;
}

void storeHotKey(const QString& keys) {
    writeSetting(HotKeySetting, keys.isEmpty() ? HotKeyOff : keys.toStdString());
}

QString shownHotKey(const QString& keys) {
    // Parses Qt's portable form and renders it with this platform's own key names.
    return QKeySequence::fromString(keys, QKeySequence::PortableText)
        .toString(QKeySequence::NativeText);
}
