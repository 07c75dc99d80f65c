/*
 * Declares the Linux and POSIX implementation of the Platform interface that the rest of the
 * program calls through. The instance lock, the socket that answers later starts and the X11 key
 * grab are owned through std::unique_ptr to types that are only forward-declared here. That keeps
 * their headers out of every file that includes this one. The destructor is declared here and
 * defined elsewhere because std::unique_ptr needs the complete type where a member is destroyed.
 * Only runAtStartMoment is defined inline, with a fixed answer.
 */
#pragma once

#include "Platform.h"

#include <memory>

// Only named here. The std::unique_ptr members below need no more than a declaration in this
// header, so an includer needs no lock, socket or X11 definitions.
class InstanceLock;
class RequestSocket;
class X11HotKey;

// Linux and other POSIX systems: XDG files stand in for the registry, a locked file for the
// named mutex with a socket beside it for later starts, an X11 key grab for the global
// hotkey, QProcess and QDesktopServices for the shell.
class LinuxPlatform : public Platform {
public:
    LinuxPlatform();
    // Must be defined where InstanceLock, RequestSocket and X11HotKey are complete types, since
    // destroying the std::unique_ptr members needs their full definitions.
    ~LinuxPlatform() override;

    std::string executablePath() const override;
    bool acquireSingleInstance(const std::string& name) override;
    std::string singleInstanceFault() const override;
    bool signalRunningInstance(const std::string& name) override;
    // Takes the handler by value. It answers requests from later starts that arrive through
    // signalRunningInstance.
    bool listenForSignals(const std::string& name, std::function<void()> show) override;
    bool globalHotKeysSupported() const override;
    // The pressed handler is taken by value, so the platform holds its own copy for as long as the
    // grab lasts.
    HotKeyOutcome setGlobalHotKey(const std::string& keys, std::function<void()> pressed) override;
    std::optional<std::string> processVariable(const std::string& name) const override;
    void setProcessVariable(const std::string& name, const std::string& value) override;
    bool writePersistentVariable(const std::string& name, const std::string& value,
                                 bool userScope) override;
    void broadcastEnvironmentChange() override;
    void importPersistentEnvironment() override;
    std::optional<std::string> readPersistentVariable(const std::string& name) const override;
    void deletePersistentVariable(const std::string& name) override;
    std::string drivePart(const std::string& path) const override;
    bool pathBeginsWithDrive(const std::string& path, const std::string& drive) const override;
    std::string nativeSeparators(const std::string& path) const override;
    std::vector<std::string> logicalDrives() const override;
    void shellOpen(const std::string& file, const std::string& parameters,
                   const std::string& workingFolder, ShowCommand show) override;
    void openUrl(const std::string& url) override;
    bool isHiddenEntry(const std::string& path) const override;
    bool deleteFolderTree(const std::string& folder) override;
    std::unique_ptr<HeldFolder> holdFolder(const std::string& folder) override;
    std::optional<ShortcutTarget> resolveShortcutFile(const std::string& path) const override;
    bool isExecutableFile(const std::string& path) const override;
    bool filesCarryExecuteBits() const override;
    bool pathFitsLimit(const std::string& path) const override;
    FolderProtection folderProtection(const std::string& folder) const override;
    std::optional<std::string> readRegularFile(const std::string& path, std::uint64_t maxBytes,
                                               LinkRule links) const override;
    bool isRealFolder(const std::string& path) const override;
    bool removeOwnFolder(const std::string& folder) override;
    FileReplacement replaceRegularFile(const std::string& path,
                                       const std::string& content) override;
    std::vector<std::uint8_t> firstIconOfExecutable(const std::string& path) const override;
    std::string fileVersion() const override;
    std::string readSetting(const std::string& name) const override;
    void writeSetting(const std::string& name, const std::string& value) override;
    void deleteSetting(const std::string& name) override;
    SmallFile readSmallFile(const std::string& path, std::size_t maxBytes) const override;
    bool runAtStartPresent() const override;
    // A fixed answer that does not depend on how writeRunAtStart stored the entry or whether one
    // exists.
    StartMoment runAtStartMoment() const override { return StartMoment::Login; }
    void writeRunAtStart(const std::string& executable) override;
    void deleteRunAtStart() override;

private:
    // Held for the life of the process once acquired.
    std::unique_ptr<InstanceLock> m_instanceLock;
    std::string m_instanceFault;
    std::unique_ptr<RequestSocket> m_requests; // answers later starts
    // Owned by the platform, so the key grab lives no longer than this object.
    std::unique_ptr<X11HotKey> m_hotKey;
};
