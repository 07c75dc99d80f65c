#pragma once

#include "Shortcut.h"

#include <QList>
#include <QString>
#include <QStringList>

class ShortcutStore;

// A file that was not added, and why.
struct SkippedFile {
    QString fileName;
    QString reason;
};

// What adding a set of files did.
struct AddFilesResult {
    ShortcutList added;
    QList<SkippedFile> skipped;
};

// The shortcut the editor would make for a file chosen by the user, filed under `groupName`:
// the display name from extractFileNameNoExt, no parameters, the path in its %removedrive%
// form when it lies on that drive. A shortcut file of the desktop (".desktop", ".lnk") gives
// its target's program, parameters, name and icon instead. False, with the reason, when the
// file cannot be added (a folder, a missing file, a shortcut that names no program).
bool shortcutForFile(const QString& path, const QString& groupName, Shortcut& record,
                     QString& reason);

// Adds the files to `groupName` of `store` in one step: a program already stored (or met twice) is
// skipped, as is every file that cannot be added, each with its reason; the rest is stored
// together or, when the store fails, not at all.
AddFilesResult addFilesAsShortcuts(ShortcutStore& store, const QStringList& paths,
                                   const QString& groupName);
