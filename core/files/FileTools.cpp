#include "FileTools.h"
#include "PathText.h"

#include "DriveVariable.h"
#include "KeldaError.h"
#include "Platform.h"
#include "SearchProgress.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <filesystem>
#include <vector>

namespace {

// --- search

QString withClosingSeparator(const QString& path) {
    if (path.endsWith('/') || path.endsWith('\\'))
        return path;
    return path + QDir::separator();
}

bool sameLetter(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// "*" matches any run of characters, "?" any one character; letters compare without case.
bool wildcardMatches(QStringView mask, QStringView name) {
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
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

// As on Windows, a mask ending in ".*" also takes names without an extension ("*.*" = all).
bool patternMatches(const QString& mask, const QString& name) {
    if (wildcardMatches(mask, name))
        return true;
    return mask.endsWith(".*") && !name.contains('.') &&
           wildcardMatches(QStringView(mask).chopped(2), name);
}

// The patterns of a mask such as "*.exe;*.com;*.bat"; the executable-files choice is no
// pattern but asks the system about each file. An empty mask matches nothing.
class MaskMatcher {
public:
    explicit MaskMatcher(const QString& mask) {
        const QString chosenExecutables = executableFilesMask();
        for (const QString& part : mask.split(';')) {
            const QString pattern = part.trimmed();
            if (pattern == chosenExecutables || pattern == ExecutableFilesKeyword)
                m_executables = true;
            else if (!pattern.isEmpty())
                m_patterns.append(pattern);
        }
    }

    bool matches(const QString& name, const QString& path) const {
        for (const QString& pattern : m_patterns)
            if (patternMatches(pattern, name))
                return true;
        return m_executables && platform().isExecutableFile(path.toStdString());
    }

    static inline const QString ExecutableFilesKeyword = QStringLiteral("可执行文件");

private:
    QStringList m_patterns;
    bool m_executables = false;
};

bool fitsPathLimit(const QString& path) {
    return platform().pathFitsLimit(path.toStdString());
}

// An entry's name as Qt spells it; the standard library gives UTF-8 on every system.
QString entryName(const std::filesystem::directory_entry& entry) {
    return QString::fromStdString(entry.path().filename().u8string());
}

// One pass over the folder: its matching files (links to files included) go to the list in
// enumeration order; its subfolders are returned, without links to folders, so no cycle can
// form. The entry types come with the listing, so plain files and folders cost no query each.
// A folder beyond the path limit is not opened, and no find beyond it is listed; each counts
// in `skipped`.
QStringList scanFolder(const QString& folder, const MaskMatcher& mask, QStringList& list,
                       int& skipped) {
    namespace fs = std::filesystem;
    QStringList subfolders;
    if (!fitsPathLimit(folder)) {
        ++skipped;
        return subfolders;
    }
    std::error_code error;
    for (fs::directory_iterator entry(fs::u8path(folder.toStdString()), error), end;
         !error && entry != end; entry.increment(error)) {
        std::error_code typeError;
        if (entry->is_regular_file(typeError)) {
            const QString path = folder + entryName(*entry);
            if (mask.matches(entryName(*entry), path)) {
                if (fitsPathLimit(path))
                    list.append(path);
                else
                    ++skipped;
            }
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

// A folder still to be read, with the depth it is searched with.
struct PendingFolder {
    QString path;
    int depth;
};

} // namespace

void launchProgram(const QString& fileName, const QString& parameters) {
    const QString program = driveVariable->expandPath(fileName);
    const QString arguments = driveVariable->expandPath(parameters);
    try {
        platform().shellOpen(program.toStdString(), arguments.toStdString(),
                             extractFolderPart(program).toStdString(), ShowPlain);
    } catch (const KeldaError& error) {
        throw KeldaError(QCoreApplication::translate("FileTools", "无法启动%1：%2")
                             .arg(nativePath(program), QString::fromUtf8(error.what())));
    }
}

bool deleteTree(const QString& folder) {
    if (folder.isEmpty())
        return false;
    BusyCursor busy;
    return platform().deleteFolderTree(folder.toStdString());
}

std::unique_ptr<HeldFolder> holdFolder(const QString& folder) {
    if (folder.isEmpty())
        return nullptr;
    return platform().holdFolder(folder.toStdString());
}

QString realFolderPath(const HeldFolder& folder) {
    return withClosingSeparator(nativePath(QString::fromStdString(folder.realPath())));
}

bool deleteTree(HeldFolder& folder) {
    BusyCursor busy;
    return folder.deleteTree();
}

QString folderKeptReason(const QString& folder) {
    switch (platform().folderProtection(folder.toStdString())) {
    case FolderProtection::None:
        break;
    case FolderProtection::DriveRoot:
        return QCoreApplication::translate("FileTools", "它是驱动器的根目录或挂载点");
    case FolderProtection::SystemFolder:
        return QCoreApplication::translate("FileTools", "它是系统目录，或包含系统目录");
    case FolderProtection::UserFolder:
        return QCoreApplication::translate(
            "FileTools", "它是用户的主目录或标准目录（桌面、文档、下载等），或包含这些目录");
    case FolderProtection::ProgramFolder:
        return QCoreApplication::translate("FileTools", "它包含KELDA自身的程序或数据目录");
    }
    return {};
}

void searchFiles(const QString& path, const QString& mask, bool recurse, QStringList& list) {
    searchFolderTree(path, mask, recurse ? SearchAllLevels : -1, list);
}

void searchFilesDepth(const QString& path, const QString& mask, int depth, QStringList& list) {
    searchFolderTree(path, mask, depth, list);
}

// Depth first, a folder's own files before its subfolders': the subfolders go onto the stack
// last one first, so the first comes off next.
void searchFolderTree(const QString& path, const QString& mask, int depth, QStringList& list,
                      SearchProgress* progress) {
    if (path.isEmpty())
        return;
    const MaskMatcher matcher(mask);
    // Only the start needs native separators: subfolders are made from it.
    std::vector<PendingFolder> pending{{nativePath(path), depth}};
    while (!pending.empty() && !(progress && progress->cancelled())) {
        const PendingFolder next = std::move(pending.back());
        pending.pop_back();
        const QString folder = withClosingSeparator(next.path);
        if (progress)
            progress->enterFolder(folder);
        int skipped = 0;
        const QStringList subfolders = scanFolder(folder, matcher, list, skipped);
        if (progress) {
            progress->setFindCount(list.size());
            progress->addSkipped(skipped);
        }
        if (next.depth < 0)
            continue;
        const QStringList searchable = searchableSubfolders(subfolders);
        for (auto subfolder = searchable.rbegin(); subfolder != searchable.rend(); ++subfolder)
            pending.push_back({*subfolder, next.depth - 1});
    }
}

int searchDepthFor(bool allSubDirs, bool depthLimited, int depth) {
    if (allSubDirs)
        return SearchAllLevels;
    return depthLimited ? depth : -1;
}

QString executableFilesMask() {
    return QCoreApplication::translate("SearchMask", "可执行文件");
}

QStringList searchMaskChoices() {
    QStringList choices{QStringLiteral("*.exe"), QStringLiteral("*.exe;*.com;*.bat")};
    if (platform().filesCarryExecuteBits())
        choices << QStringLiteral("*.AppImage") << executableFilesMask();
    return choices;
}

BusyCursor::BusyCursor()
    : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (m_shown)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}
