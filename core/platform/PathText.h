#pragma once

#include <QString>

// The parts of a path and the texts the windows show of names and paths: the same string rules
// on every system (only nativePath asks the platform for its separators).

// The file name of a path without folder and without its last extension.
QString extractFileNameNoExt(const QString& path);
// The folder part of a path: up to and including its last "\", "/" or ":"; empty without one.
QString extractFolderPart(const QString& path);
// The path spelled with the system's own separators, as the system's own dialogs would show it
// (QDir::toNativeSeparators, asked of the platform): one program is stored one way only.
QString nativePath(const QString& path);
// The extension of the last path component, with its dot, lower-cased in A-Z only.
QString lowerCaseExtension(const QString& path);
// Lower-cases the letters A to Z only.
QString asciiLower(const QString& text);

// The most characters of a stored name (category, display name) that the windows draw: a name
// of megabytes, kept whole in the store, must not hold up the start while it is measured.
constexpr int MaxShownNameLength = 255;
// The name as drawn: after MaxShownNameLength characters it is cut, never inside a surrogate
// pair, and "…" follows.
QString shownName(const QString& name);
// The most characters of a path or a drive that a label, a title, a tooltip or a menu shows;
// a path of the system's limit would make them wider than any screen.
constexpr int MaxShownPathLength = 260;
// The path as shown: beyond MaxShownPathLength characters its middle gives way to "…", so the
// drive and the file name stay in sight.
QString shownPath(const QString& path);
// Any text as shown with its ends in sight: beyond `maxLength` characters its middle gives way
// to "…", never inside a surrogate pair.
QString shownMiddle(const QString& text, int maxLength);
// The most characters of one line of the status bar; it holds a name, a path and parameters.
constexpr int MaxShownStatusLength = 600;
// Any text as shown: after `maxLength` characters it is cut, never inside a surrogate pair,
// and "…" follows.
QString shownText(const QString& text, int maxLength);

// The text wrapped in double quotes.
QString quoteString(const QString& text);

// True for "." and "..".
bool isDotEntry(const QString& name);
