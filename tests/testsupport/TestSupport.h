#pragma once

#include "PlatformLinux.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The real Linux platform with the executable's path and the drive list replaceable.
class TestPlatform : public LinuxPlatform {
public:
    std::string exePath;
    std::optional<std::vector<std::string>> drives;

    std::string executablePath() const override {
        return exePath.empty() ? LinuxPlatform::executablePath() : exePath;
    }
    std::vector<std::string> logicalDrives() const override {
        return drives ? *drives : LinuxPlatform::logicalDrives();
    }
};

// One test's world: a temporary folder that holds the "executable" (exeDir()/kelda) and
// the configuration home (XDG_CONFIG_HOME), with TestPlatform installed. Nothing is
// written to the real home folder. removedrive is unset in the process on entry.
class TestSandbox {
public:
    TestSandbox();
    ~TestSandbox();
    TestSandbox(const TestSandbox&) = delete;
    TestSandbox& operator=(const TestSandbox&) = delete;

    QString root() const { return m_dir.path(); }
    QString exeDir() const { return m_dir.path() + "/app"; }
    QString exePath() const { return exeDir() + "/kelda"; }
    QString configHome() const { return m_dir.path() + "/config"; }
    // Writes a file (creating its folders) and returns its path.
    QString writeFile(const QString& relativePath, const QByteArray& content = "x") const;

    TestPlatform platform;

private:
    QTemporaryDir m_dir;
};

// A small tmpfs mounted for one test, so that a folder is a drive of its own (a stick);
// unmounted at the end. Mounting needs root: check mounted() and skip where it is refused.
class TmpfsDrive {
public:
    explicit TmpfsDrive(const QString& folder);
    ~TmpfsDrive();
    TmpfsDrive(const TmpfsDrive&) = delete;
    TmpfsDrive& operator=(const TmpfsDrive&) = delete;

    bool mounted() const { return m_mounted; }
    QString folder() const { return m_folder; }
    bool makeReadOnly() const;
    // The same drive, files and all, mounted at `folder` instead, as a stick that comes back
    // at another place: bound there, then unmounted from the old one.
    bool moveTo(const QString& folder);

private:
    QString m_folder;
    bool m_mounted = false;
};

// The message of the KeldaError that `operation` throws; empty when it throws none.
QString errorOf(const std::function<void()>& operation);
// A file's bytes, or "<unreadable>".
QByteArray fileBytes(const QString& path);
// The paths relative to `root` ("<outside> " + path for others), sorted.
QStringList relativeSorted(const QStringList& paths, const QString& root);
