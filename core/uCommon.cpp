/*
 * Splits paths at their last "\", "/" or ":" into folder and name parts, and searches folder trees
 * for files matching a mask. SearchFiles and SearchFilesDepth use scanFolder to list one folder's
 * matching files and its subfolders. searchableSubfolders then drops hidden folders and junctions
 * before the search descends. Launching, deleting and folder protection are handed to platform(),
 * and TBusyCursor shows a wait cursor for as long as it lives.
 */
#include "uCommon.h"

#include "Platform.h"
#include "uEnvironment.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <filesystem>

namespace {

// ":" counts as a delimiter too, so "C:name" splits into "C:" and "name".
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
    // Example: "C:\a\b.txt" gives "b.txt". A path without any delimiter is returned whole, because
    // lastDelimiter gives -1 and mid(0) keeps everything.
    return path.mid(lastDelimiter(path) + 1);
}

// --- search

QString withClosingSeparator(const QString& path) {
    // Either separator already at the end is accepted, so folder + name never doubles a separator;
    // otherwise the platform separator is added.
    if (path.endsWith('/') || path.endsWith('\\'))
        return path;
    return path + QDir::separator();
}

bool sameLetter(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// "*" matches any run of characters, "?" any one character; letters compare without case.
bool wildcardMatches(QStringView mask, QStringView name) {
    // After a "*", a mismatch makes the star take one more character of the name, and matching
    // resumes just after it. Example: mask "a*c" and name "abbc": the star first takes nothing,
    // "c" fails against "b" twice, the third try matches, and the result is true.
    int m = 0, n = 0, starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || sameLetter(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "ab*" takes "ab".
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

// As on Windows, a mask ending in ".*" also takes names without an extension ("*.*" = all).
bool maskMatches(const QString& mask, const QString& name) {
    // An empty mask matches no name.
    if (mask.isEmpty())
        return false;
    if (wildcardMatches(mask, name))
        return true;
    // Example: "*.*" and "README": the full mask fails for want of a dot, the name has no dot, and
    // the chopped mask "*" matches, so the name is taken.
    return mask.endsWith(".*") && !name.contains('.') &&
           wildcardMatches(QStringView(mask).chopped(2), name);
}

// An entry's name as Qt spells it; the standard library gives UTF-8 on every system.
QString entryName(const std::filesystem::directory_entry& entry) {
    return QString::fromStdString(entry.path().filename().u8string());
}

// One pass over the folder: its matching files (links to files included) go to the list in
// enumeration order; its subfolders are returned, without links to folders, so no cycle can
// form. The entry types come with the listing, so plain files and folders cost no query each.
QStringList scanFolder(const QString& folder, const QString& mask, QStringList& list) {
    namespace fs = std::filesystem;
    QStringList subfolders;
    std::error_code error;
    // A folder that cannot be opened, or an error part way through, quietly ends the listing with
    // what was found so far.
    for (fs::directory_iterator entry(fs::u8path(folder.toStdString()), error), end;
         !error && entry != end; entry.increment(error)) {
        std::error_code typeError;
        // is_regular_file follows a link, so a link to a file counts as a file; an entry whose
        // type cannot be read is skipped.
        if (entry->is_regular_file(typeError)) {
            const QString name = entryName(*entry);
            if (maskMatches(mask, name))
                list.append(folder + name);
        } else if (entry->is_directory(typeError) && !entry->is_symlink(typeError)) {
            subfolders.append(folder + entryName(*entry));
        }
    }
    return subfolders;
}

// The subfolders to descend into: hidden ones and junctions are left out.
QStringList searchableSubfolders(const QStringList& subfolders) {
    QStringList searchable;
    for (const QString& path : subfolders)
        if (!platform().isHiddenEntry(path.toStdString()) && !QFileInfo(path).isJunction())
            searchable.append(path);
    return searchable;
}

} // namespace

QString ExtractFileNameNoExt(const QString& path) {
    const QString name = fileNamePart(path);
    // Only the last dot counts: "x.tar.gz" gives "x.tar", and a name without a dot is returned
    // whole.
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot);
}

QString ExtractFolderPart(const QString& path) {
    // The trailing delimiter is kept; the result is empty when the path has none.
    return path.left(lastDelimiter(path) + 1);
}

QString NativePath(const QString& path) {
    return QString::fromStdString(platform().nativeSeparators(path.toStdString()));
}

QString LowerCaseExtension(const QString& path) {
    const QString name = fileNamePart(path);
    const int dot = name.lastIndexOf('.');
    // The dot is kept: "Setup.EXE" gives ".exe"; a name without a dot gives an empty text.
    return dot < 0 ? QString() : AsciiLower(name.mid(dot));
}

QString AsciiLower(const QString& text) {
    QString lower = text;
    // Only A to Z change, so non-ASCII letters keep their case.
    for (QChar& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = QChar(c.unicode() - 'A' + 'a');
    return lower;
}

QString ShownName(const QString& name) {
    if (name.size() <= MaxShownNameLength)
        return name;
    int cut = MaxShownNameLength;
    // If the last kept unit is the first half of a surrogate pair, it is dropped too, so no half
    // character is shown before the ellipsis.
    if (name.at(cut - 1).isHighSurrogate())
        --cut;
    return name.left(cut) + QChar(0x2026);
}

void LaunchProgram(const QString& fileName, const QString& parameters) {
    const QString program = Env->ExpandPath(fileName);
    const QString arguments = Env->ExpandPath(parameters);
    // The working folder is taken from the program path after expansion.
    platform().shellOpen(program.toStdString(), arguments.toStdString(),
                         ExtractFolderPart(program).toStdString(), ShowPlain);
}

bool DeleteTree(const QString& folder) {
    // An empty path is refused with false before the platform is asked.
    if (folder.isEmpty())
        return false;
    TBusyCursor busy;
    return platform().deleteFolderTree(folder.toStdString());
}

QString FolderKeptReason(const QString& folder) {
    // None gives an empty text; every other kind of protection gives its translated reason.
    switch (platform().folderProtection(folder.toStdString())) {
    case FolderProtection::None:
        break;
    case FolderProtection::DriveRoot:
        return QCoreApplication::translate("uCommon", "它是驱动器的根目录或挂载点");
    case FolderProtection::SystemFolder:
        return QCoreApplication::translate("uCommon", "它是系统目录，或包含系统目录");
    case FolderProtection::UserFolder:
        return QCoreApplication::translate(
            "uCommon", "它是用户的主目录或标准目录（桌面、文档、下载等），或包含这些目录");
    case FolderProtection::ProgramFolder:
        return QCoreApplication::translate("uCommon", "它包含KELDA自身的程序或数据目录");
    }
    return {};
}

QString QuoteString(const QString& text) {
    return '"' + text + '"';
}

bool IsDotEntry(const QString& name) {
    return name == "." || name == "..";
}

void SearchFiles(const QString& path, const QString& mask, bool recurse, QStringList& list) {
    if (path.isEmpty())
        return;
    // A folder's own matches are appended before any subfolder is entered, and subfolders are then
    // searched depth first in listing order.
    const QString folder = withClosingSeparator(NativePath(path));
    const QStringList subfolders = scanFolder(folder, mask, list);
    if (!recurse)
        return;
    for (const QString& subfolder : searchableSubfolders(subfolders))
        SearchFiles(subfolder, mask, recurse, list);
}

void SearchFilesDepth(const QString& path, const QString& mask, int depth, QStringList& list) {
    if (path.isEmpty())
        return;
    const QString folder = withClosingSeparator(NativePath(path));
    const QStringList subfolders = scanFolder(folder, mask, list);
    // depth -1 scans only the folder, 0 also its direct subfolders, and each level down passes
    // depth - 1.
    if (depth < 0)
        return;
    for (const QString& subfolder : searchableSubfolders(subfolders))
        SearchFilesDepth(subfolder, mask, depth - 1, list);
}

TBusyCursor::TBusyCursor()
    : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (m_shown)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor() {
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}
