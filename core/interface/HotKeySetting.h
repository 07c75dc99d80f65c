#pragma once

#include <QString>

// The global hotkey that shows the main window from anywhere, kept as the setting "hotkey" in
// Qt's portable text. Never set, the default applies; "none" keeps it off.

// Alt+Shift+K: taken by no common desktop, and free of AltGr, which types characters with
// Ctrl+Alt on many keyboards.
QString defaultHotKey();
// The hotkey in use; empty when it is off.
QString storedHotKey();
// Keeps `keys` (empty: off) for the following starts.
void storeHotKey(const QString& keys);
// The keys as this system names them to the user ("Alt+Shift+K").
QString shownHotKey(const QString& keys);
