#pragma once

#include <QString>
#include <QStringList>

#include <climits>
#include <memory>

class HeldFolder;

class SearchProgress;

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

// The text wrapped in double quotes.
QString quoteString(const QString& text);

// True for "." and "..".
bool isDotEntry(const QString& name);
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
