#pragma once

#include "HotKeyText.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Show commands of the shell "open" verb (the Win32 values).
enum ShowCommand { ShowNormal = 1, ShowPlain = 5 };

// What a shortcut file of the desktop points to. `program` is empty when the file is a
// shortcut that names no program (a web link, a damaged file).
struct ShortcutTarget {
    std::string program;    // the program or document, as found on disk
    std::string parameters; // in the form that shellOpen takes them
    std::string name;       // the name the desktop shows for the shortcut
    std::string icon;       // a picture file or an icon-theme name; may be empty
};

// Why the physical delete must keep a folder whole, in the order the reasons are checked.
enum class FolderProtection {
    None,
    DriveRoot,     // the root of a drive, or a mount point
    SystemFolder,  // a folder of the system or one inside its trees, or a folder holding one
    UserFolder,    // the user's home or one of its standard folders, or a folder holding one
    ProgramFolder, // a folder that holds this program's executable or its data folder
};

// A folder held open for the physical delete: resolved once, so the folder the user is asked
// about is the folder deleted, whatever links or renames change on the way.
class HeldFolder {
public:
    virtual ~HeldFolder() = default;
    // The folder's real path: absolute, without links, "." or "..".
    virtual std::string realPath() const = 0;
    // Deletes the held folder with everything in it, as deleteFolderTree does, never by its
    // path again: a folder that is no longer at its place is left alone. True when removed.
    virtual bool deleteTree() = 0;
};

// What became of a file written in place of another.
struct FileReplacement {
    enum Outcome { Written, NotARegularFile, Failed };
    Outcome outcome = Failed;
    std::string reason; // the system's reason when Failed
};

// Every service of the operating system that KELDA needs, behind one interface.
// Texts cross this interface as UTF-8; the Windows implementation converts to UTF-16
// and uses only Win32 and the standard library, so it can be built without Qt.
class Platform {
public:
    virtual ~Platform() = default;

    // The running executable's full path.
    virtual std::string executablePath() const = 0;

    // Takes the system-wide single-instance guard called `name`. False when another running
    // process holds it, or when something in its place keeps it from being taken at all
    // (singleInstanceFault() then says what).
    virtual bool acquireSingleInstance(const std::string& name) = 0;
    // After acquireSingleInstance gave false: what keeps the guard from being taken (the path
    // of what stands in its place); empty when another instance holds it.
    virtual std::string singleInstanceFault() const = 0;
    // From a start that found the guard taken: asks the instance holding it to show its window.
    // False when no instance took the request (it may still be starting).
    virtual bool signalRunningInstance(const std::string& name) = 0;
    // Once the guard is held: runs `show` on this thread, in its event loop, whenever a later
    // start signals. False when the request channel cannot be opened.
    virtual bool listenForSignals(const std::string& name, std::function<void()> show) = 0;

    // Whether this desktop lets a program take a key combination for itself.
    virtual bool globalHotKeysSupported() const = 0;
    // Takes `keys` (one combination in Qt's portable text, "Ctrl+Alt+K") for the whole desktop:
    // `pressed` then runs on this thread, in its event loop, whenever the user presses it.
    // An earlier hotkey is given back first; empty `keys` only give it back.
    virtual HotKeyOutcome setGlobalHotKey(const std::string& keys,
                                          std::function<void()> pressed) = 0;

    // The process environment.
    virtual std::optional<std::string> processVariable(const std::string& name) const = 0;
    virtual void setProcessVariable(const std::string& name, const std::string& value) = 0;

    // Writes `name` = `value` into the persistent environment of the user (userScope) or of
    // the machine. False, with nothing written, when the store cannot be opened or created;
    // throws KeldaError when the store is open but the write itself fails.
    virtual bool writePersistentVariable(const std::string& name, const std::string& value,
                                         bool userScope) = 0;
    // Tells other programs that the stored environment changed (bounded wait).
    virtual void broadcastEnvironmentChange() = 0;
    // Puts each persistently stored variable that this process lacks into its environment;
    // called once at start. Nothing to do where the shell passes the user environment on.
    virtual void importPersistentEnvironment() = 0;
    // A variable of the user's persistent environment; nothing when it is not stored there.
    virtual std::optional<std::string> readPersistentVariable(const std::string& name) const = 0;
    // Removes a variable from the user's persistent environment (not from this process);
    // the store the program made for it goes too once it holds nothing else.
    virtual void deletePersistentVariable(const std::string& name) = 0;

    // "E:" for E:\Apps\a.exe, "\\server\share" for a network path; on POSIX systems the
    // mount point holding an absolute path; otherwise empty.
    virtual std::string drivePart(const std::string& path) const = 0;
    // True when `path` lies on `drive` (as drivePart gives it); letters compare without case.
    virtual bool pathBeginsWithDrive(const std::string& path, const std::string& drive) const = 0;
    // The path spelled with the system's own separators: E:\Apps\x.exe for E:/Apps/x.exe on
    // Windows; unchanged elsewhere.
    virtual std::string nativeSeparators(const std::string& path) const = 0;
    // The drives or mount points of the ready volumes, in the system's order.
    virtual std::vector<std::string> logicalDrives() const = 0;

    // Starts a program or opens a document or folder with the shell's "open" verb.
    // `workingFolder` may be empty. Throws KeldaError with the reason when a program cannot be
    // started.
    virtual void shellOpen(const std::string& file, const std::string& parameters,
                           const std::string& workingFolder, ShowCommand show) = 0;
    // Opens a web address once in the default browser.
    virtual void openUrl(const std::string& url) = 0;

    // Hidden entries: shown by enumerations but not descended into by the search.
    virtual bool isHiddenEntry(const std::string& path) const = 0;
    // Deletes a folder with everything in it, as far as it goes: a read-only file stays, a
    // volume mounted inside (a mount point) is left whole, and the folders that hold either
    // stay too. A link inside is removed as an entry, never followed, and a link given as the
    // folder is left alone. True when the folder itself was removed, so false whenever
    // something stays.
    virtual bool deleteFolderTree(const std::string& folder) = 0;
    // Opens an existing folder, given by an absolute path, for the physical delete; nothing when
    // it is not one.
    virtual std::unique_ptr<HeldFolder> holdFolder(const std::string& folder) = 0;
    // Whether `folder` (a program's folder, given with or without its closing separator) must
    // be kept whole, and why; None for a folder that does not exist.
    virtual FolderProtection folderProtection(const std::string& folder) const = 0;

    // A shortcut file of this system (".lnk" on Windows, ".desktop" elsewhere) resolved to its
    // target; nothing when `path` is no such file.
    virtual std::optional<ShortcutTarget> resolveShortcutFile(const std::string& path) const = 0;
    // A regular file that carries an execute permission; false where files carry none.
    virtual bool isExecutableFile(const std::string& path) const = 0;
    // Whether files carry execute permissions at all (and programs need no extension).
    virtual bool filesCarryExecuteBits() const = 0;
    // Whether a path is short enough for the system to open it.
    virtual bool pathFitsLimit(const std::string& path) const = 0;

    // Files in KELDA's own folders, where anyone may have put anything: a link (or junction) is
    // never followed, a FIFO or device never waited on.
    // Whether a link at `path` is followed when reading it: a picture the user named may be
    // one, a file of KELDA's own folders never.
    enum class LinkRule { Refuse, Follow };
    // The whole content of a regular file of at most `maxBytes`, opened without waiting on it;
    // nothing for anything else.
    virtual std::optional<std::string>
    readRegularFile(const std::string& path, std::uint64_t maxBytes, LinkRule links) const = 0;
    // Whether `path` is a folder itself, not a link or junction to one.
    virtual bool isRealFolder(const std::string& path) const = 0;
    // Removes a folder this program made: the files and links directly in it (a link is
    // removed, never followed), then the folder. A link given as the folder, and a subfolder,
    // are left alone. True when the folder itself was removed.
    virtual bool removeOwnFolder(const std::string& folder) = 0;
    // Puts `content` at `path` through a new file beside it renamed into place, so a link there
    // is replaced, never written through. Refuses, without writing, when something other than
    // a regular file or a link has that name (a folder, a FIFO, a device).
    virtual FileReplacement replaceRegularFile(const std::string& path,
                                               const std::string& content) = 0;

    // The first icon of an executable as an ICO file image (one entry), empty when none.
    virtual std::vector<std::uint8_t> firstIconOfExecutable(const std::string& path) const = 0;

    // The executable's "FileVersion", empty when there is none.
    virtual std::string fileVersion() const = 0;

    // Machine-wide settings ("min" under SOFTWARE\kelda): empty text when missing or unreadable.
    virtual std::string readSetting(const std::string& name) const = 0;
    // Throws KeldaError "Failed to set data for '<name>'" when the value cannot be written.
    virtual void writeSetting(const std::string& name, const std::string& value) = 0;
    // Removes a setting; the settings key or file goes too once it holds nothing else.
    virtual void deleteSetting(const std::string& name) = 0;

    // A small file of the drive read whole without following a link or blocking: a link, a
    // FIFO, a device, a folder or a file above `maxBytes` is refused.
    struct SmallFile {
        enum class State { Missing, Refused, Read };
        State state = State::Missing;
        std::string content;
    };
    virtual SmallFile readSmallFile(const std::string& path, std::size_t maxBytes) const = 0;

    // Run at start (value "kelda" of the Run key on Windows, an autostart entry elsewhere).
    virtual bool runAtStartPresent() const = 0;
    // Run at start starts the program when the system starts (Windows) or when the user logs
    // in (an autostart entry), which the options say in their caption.
    enum class StartMoment { SystemStart, Login };
    virtual StartMoment runAtStartMoment() const = 0;
    virtual void writeRunAtStart(const std::string& executable) = 0;
    virtual void deleteRunAtStart() = 0;
};

// The platform in use; tests may replace it (ownership stays with the caller).
Platform& platform();
void setPlatform(Platform* replacement);
