#pragma once

#include <QString>
#include <QStringList>

#include <climits>
#include <memory>

class HeldFolder;

class SearchProgress;

// Starts a shortcut's program (both texts may begin with %removedrive%) in its own folder.
void launchProgram(const QString& fileName, const QString& parameters);
// Deletes a folder with everything in it; true when the folder itself was removed.
bool deleteTree(const QString& folder);
// Opens an existing folder, given by an absolute path, for the physical delete: its real path
// is what the user is asked about, and exactly that folder is deleted. Nothing when `folder`
// is no such folder.
std::unique_ptr<HeldFolder> holdFolder(const QString& folder);
// The held folder's real path, with its closing separator, as the system spells it.
QString realFolderPath(const HeldFolder& folder);
// Deletes the held folder with everything in it; true when the folder itself was removed.
bool deleteTree(HeldFolder& folder);
// Why the physical delete must keep a program's folder whole (a drive root, a system or user
// folder, KELDA's own folder), said for the user; empty when the folder may be deleted.
QString folderKeptReason(const QString& folder);

// Appends the files of `path` matching `mask`, and with `recurse` those of all subfolders.
void searchFiles(const QString& path, const QString& mask, bool recurse, QStringList& list);
// Like searchFiles, descending into subfolders while `depth` is 0 or more.
void searchFilesDepth(const QString& path, const QString& mask, int depth, QStringList& list);

// The depth that reaches every level (searchFiles with recursion); -1 keeps to the folder.
constexpr int SearchAllLevels = INT_MAX;
// The walk behind both searches, without recursion, so no tree is too deep for it. The mask
// holds one or more patterns separated by ";" (and the executable-files choice). Folders that
// cannot be opened, also those too deep for the system's path limit, are passed over.
// `progress`, when given, learns each folder and the number of finds and can stop the walk.
void searchFolderTree(const QString& path, const QString& mask, int depth, QStringList& list,
                      SearchProgress* progress = nullptr);
// The depth for the search dialog's choices: all levels, n levels, or the folder alone.
int searchDepthFor(bool allSubDirs, bool depthLimited, int depth);
// The mask that stands for every file with an execute permission.
QString executableFilesMask();
// The masks the search offers to choose from on this system.
QStringList searchMaskChoices();

// The screen-wide hourglass while it lives; a no-op without a GUI application.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool m_shown;
};
