/*
 * Splits paths at any of "\", "/" and ":" whatever the system, and shortens texts for display
 * around an ellipsis while keeping UTF-16 surrogate pairs whole.
 */
#include "PathText.h"

#include "Platform.h"

namespace {

// What stands for the characters a shown text leaves out.
const QChar Ellipsis(0x2026);

bool isPathDelimiter(QChar c) {
    return c == '\\' || c == '/' || c == ':';
}

// Index of the last "\", "/" or ":"; -1 without one.
int lastDelimiter(const QString& path) {
    for (int i = path.size() - 1; i >= 0; --i)
        if (isPathDelimiter(path[i]))
            return i;
    return -1;
}

QString fileNamePart(const QString& path) {
    // Without a delimiter lastDelimiter gives -1, so mid(0) returns the whole path.
    return path.mid(lastDelimiter(path) + 1);
}

} // namespace

QString extractFileNameNoExt(const QString& path) {
    const QString name = fileNamePart(path);
    const int dot = name.lastIndexOf('.');
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".bashrc" gives an empty name.
    return dot < 0 ? name : name.left(dot);
}

QString extractFolderPart(const QString& path) {
    return path.left(lastDelimiter(path) + 1);
}

QString nativePath(const QString& path) {
    return QString::fromStdString(platform().nativeSeparators(path.toStdString()));
}

QString lowerCaseExtension(const QString& path) {
    const QString name = fileNamePart(path);
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : asciiLower(name.mid(dot));
}

QString asciiLower(const QString& text) {
    QString lower = text;
    for (QChar& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = QChar(c.unicode() - 'A' + 'a');
    return lower;
}

QString shownName(const QString& name) {
    return shownText(name, MaxShownNameLength);
}

QString shownText(const QString& text, int maxLength) {
    if (text.size() <= maxLength)
        return text;
    int cut = maxLength;
    // Cutting right after a high surrogate would split a pair, so the cut moves back one. The
    // result may then hold maxLength - 1 characters before the ellipsis.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + Ellipsis;
}

QString shownPath(const QString& path) {
    return shownMiddle(path, MaxShownPathLength);
}

QString shownMiddle(const QString& text, int maxLength) {
    if (text.size() <= maxLength)
        return text;
    // Example: a maxLength of 260 gives a head of 130 and a tail of 130, so the shown text has 261
    // characters with the ellipsis.
    int head = maxLength / 2;
    if (text.at(head - 1).isHighSurrogate())
        --head;
    int tail = maxLength - head;
    // The tail begins at size - tail. When that character is the second half of a pair, the tail
    // shrinks by one, so the whole pair is left out.
    if (text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + Ellipsis + text.right(tail);
}

QString quoteString(const QString& text) {
    return '"' + text + '"';
}

bool isDotEntry(const QString& name) {
    return name == "." || name == "..";
}
