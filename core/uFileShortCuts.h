#pragma once

#include "uShortCut.h"

#include <QList>
#include <QString>
#include <QStringList>

// A file that was not added, and why.
struct TSkippedFile {
    QString FileName;
    QString Reason;
};

// What adding a set of files did.
struct TAddFilesResult {
    TQShortCutList Added;
    QList<TSkippedFile> Skipped;
};

// The shortcut the editor would make for a file chosen by the user, filed under `groupName`:
// the display name from ExtractFileNameNoExt, no parameters, the path in its %removedrive%
// form when it lies on that drive. A shortcut file of the desktop (".desktop", ".lnk") gives
// its target's program, parameters, name and icon instead. False, with the reason, when the
// file cannot be added (a folder, a missing file, a shortcut that names no program).
bool ShortCutForFile(const QString& path, const QString& groupName, TQShortCut& record,
                     QString& reason);

// Adds the files to `groupName` in one step: a program already stored (or met twice) is
// skipped, as is every file that cannot be added, each with its reason; the rest is stored
// together or, when the store fails, not at all.
TAddFilesResult AddFilesAsShortCuts(const QStringList& paths, const QString& groupName);
