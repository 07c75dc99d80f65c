/*
 * Turns files the user picked into shortcut records and stores them as one batch. shortcutForFile
 * checks the file, lets the platform resolve a desktop shortcut file into its target, fills the
 * record, rewrites the program path into its drive-variable form and checks the text lengths.
 * addFilesAsShortcuts runs it on each path, skips programs already taken in the batch or the
 * store, and passes what is left to the store in a single addShortcuts call. Every reason is
 * translated in the AddFiles context.
 */
#include "FileShortcuts.h"

#include "DriveVariable.h"
#include "PathText.h"
#include "Platform.h"
#include "ProgramPictures.h"
#include "ShortcutStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// The reasons a file was left out, in the interface's language.
struct AddFiles {
    // Gives AddFiles a tr() whose translation context is "AddFiles", so the reasons below share
    // one context.
    Q_DECLARE_TR_FUNCTIONS(AddFiles)
};

// Why `path` cannot be the program of a shortcut; empty when it can.
QString programFault(const QString& path) {
    const QFileInfo file(path);
    if (file.isDir())
        return AddFiles::tr("是文件夹，不能添加");
    if (!file.exists())
        return AddFiles::tr("文件不存在");
    return {};
}

// Checks the program the shortcut file points to, not the shortcut file itself, which programFault
// has already accepted.
QString shortcutTargetFault(const ShortcutTarget& target) {
    if (target.program.empty())
        return AddFiles::tr("快捷方式没有指向程序");
    const QFileInfo program(QString::fromStdString(target.program));
    if (program.isDir())
        return AddFiles::tr("快捷方式指向文件夹");
    if (!program.exists())
        return AddFiles::tr("快捷方式指向的程序不存在");
    return {};
}

// A shortcut that gives no name is named after its program's file name without the extension.
void fillFromShortcutFile(const ShortcutTarget& target, Shortcut& record) {
    record.fileName = QDir::toNativeSeparators(QString::fromStdString(target.program));
    record.parameters = QString::fromStdString(target.parameters);
    record.displayName = QString::fromStdString(target.name);
    if (record.displayName.isEmpty())
        record.displayName = extractFileNameNoExt(record.fileName);
    record.icon = namedIconPicture(QString::fromStdString(target.icon));
}

} // namespace

bool shortcutForFile(const QString& path, const QString& groupName, Shortcut& record,
                     QString& reason) {
    const QString file = QDir::toNativeSeparators(path);
    reason = programFault(file);
    if (!reason.isEmpty())
        return false;
    // The record is reset only once the file itself passes, so a folder or a missing file leaves
    // the caller's record as it was; a later failure leaves it partly filled.
    record = Shortcut();
    record.categoryName = groupName;
    // A target comes back only for a file the platform takes as a shortcut file; any other file
    // becomes its own program.
    if (const std::optional<ShortcutTarget> target =
            platform().resolveShortcutFile(file.toStdString())) {
        reason = shortcutTargetFault(*target);
        if (!reason.isEmpty())
            return false;
        fillFromShortcutFile(*target, record);
    } else {
        record.fileName = file;
        record.displayName = extractFileNameNoExt(file);
    }
    // Converted before the length check, so the stored "%removedrive%" form is what gets measured.
    record.fileName = driveVariable->driveVariableForm(record.fileName);
    if (!record.fitsTextLength()) {
        reason = AddFiles::tr("名称、程序或参数超过%1个字符").arg(MaxShortCutTextLength);
        return false;
    }
    return true;
}

AddFilesResult addFilesAsShortcuts(ShortcutStore& store, const QStringList& paths,
                                   const QString& groupName) {
    AddFilesResult result;
    QSet<QString> taken;
    for (const QString& path : paths) {
        Shortcut record;
        QString reason;
        if (!shortcutForFile(path, groupName, record, reason)) {
            result.skipped.append({path, reason});
        } else if (taken.contains(record.fileName) || store.shortcutExists(record.fileName)) {
            result.skipped.append({path, AddFiles::tr("已经存在的应用程序")});
        } else {
            taken.insert(record.fileName);
            result.added.append(record);
        }
    }
    // One call for the whole batch, made even when nothing was added.
    store.addShortcuts(result.added);
    return result;
}
