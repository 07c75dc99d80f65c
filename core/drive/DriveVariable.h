#pragma once

#include <QString>

// Expands a leading %variable% of stored paths and keeps the drive variable `removedrive`.
class DriveVariable {
public:
    // The text with its %NAME% references replaced; a reference to an unset variable stays.
    QString expandVariables(const QString& text) const;
    // The path with a leading %NAME% reference replaced; otherwise unchanged.
    QString expandPath(const QString& path) const;
    // The value of removedrive; when unset, the executable's drive, which is then recorded. A
    // value longer than any path (a damaged or planted setting) counts as unset.
    QString removeDrive() const;
    // Whether a value of removedrive longer than any path was met and passed over.
    bool passedOverLongDrive() const { return m_passedOverLongDrive; }
    // The path with the drive that removedrive stands for replaced by %removedrive%, as the
    // editor's replace button makes it; any other path unchanged.
    QString driveVariableForm(const QString& path) const;
    // Persists name=value (user's or machine's environment), sets it in this process and
    // broadcasts the change. False, changing nothing, when the store cannot be opened.
    bool setVariable(const QString& name, const QString& value, bool userScope) const;
    // Makes removedrive name `drive` in the user's environment. An empty drive, or the one
    // already recorded (compared with case), writes nothing.
    void recordRemoveDrive(const QString& drive) const;

private:
    // removedrive as recorded, or the reference itself when it is unset or too long.
    QString recordedDrive() const;

    mutable bool m_passedOverLongDrive = false;
};

// How the window title and the tray name a drive: a letter drive or a share by its first
// character, a mount point whole (its first character would always be "/").
QString driveDisplayName(const QString& drive);
// `path`, which begins with `drive`, with %removedrive% in its place: "%removedrive%/tmp/x" for
// "/tmp/x" on the drive "/".
QString withDriveVariable(const QString& path, const QString& drive);

// Created and freed by the main window.
extern DriveVariable* driveVariable;
