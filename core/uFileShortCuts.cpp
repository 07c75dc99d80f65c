/*
 * Turns files the user picks into shortcut records and stores a batch of them. ShortCutForFile
 * checks the file and asks the platform whether it is a desktop shortcut file. It fills the record
 * from that shortcut's target or from the file itself, rewrites the program path into its
 * %removedrive% form and checks the text lengths. AddFilesAsShortCuts runs it for each path and
 * drops programs that are already stored or already taken earlier in the same batch. It then hands
 * every accepted record to the data module in a single AddShortCuts call.
 */
#include "uFileShortCuts.h"

#include "Platform.h"
#include "uCommon.h"
#include "uDataModule.h"
#include "uEnvironment.h"
#include "uProgramPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// The reasons a file was left out, in the interface's language.
struct AddFiles {
    Q_DECLARE_TR_FUNCTIONS(AddFiles)
};

// Why `path` cannot be the program of a shortcut; empty when it can.
QString programFault(const QString& path) {
    const QFileInfo file(path);
    // A folder also exists, so it is tested first to get its own reason instead of passing as a
    // file.
    if (file.isDir())
        return AddFiles::tr("是文件夹，不能添加");
    if (!file.exists())
        return AddFiles::tr("文件不存在");
    return {};
}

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

void fillFromShortcutFile(const ShortcutTarget& target, TQShortCut& record) {
    record.FileName = QDir::toNativeSeparators(QString::fromStdString(target.program));
    record.Parameters = QString::fromStdString(target.parameters);
    record.DisplayName = QString::fromStdString(target.name);
    if (record.DisplayName.isEmpty())
        record.DisplayName = ExtractFileNameNoExt(record.FileName);
    record.IconBitmap = NamedIconPicture(QString::fromStdString(target.icon));
}

} // namespace

bool ShortCutForFile(const QString& path, const QString& groupName, TQShortCut& record,
                     QString& reason) {
    const QString file = QDir::toNativeSeparators(path);
    reason = programFault(file);
    if (!reason.isEmpty())
        return false;
    record = TQShortCut();
    record.GroupName = groupName;
    // When the platform resolves the file as a shortcut file, the record takes the target's
    // fields; otherwise the chosen file itself is the program, with no parameters.
    if (const std::optional<ShortcutTarget> target =
            platform().resolveShortcutFile(file.toStdString())) {
        reason = shortcutTargetFault(*target);
        if (!reason.isEmpty())
            return false;
        fillFromShortcutFile(*target, record);
    } else {
        record.FileName = file;
        record.DisplayName = ExtractFileNameNoExt(file);
    }
    // Rewritten before the length check and before AddFilesAsShortCuts compares FileName, so both
    // see the %removedrive% form rather than the path as picked.
    record.FileName = Env->DriveVariableForm(record.FileName);
    if (!record.FitsTextLength()) {
        reason = AddFiles::tr("名称、程序或参数超过%1个字符").arg(MaxShortCutTextLength);
        return false;
    }
    return true;
}

TAddFilesResult AddFilesAsShortCuts(const QStringList& paths, const QString& groupName) {
    TAddFilesResult result;
    QSet<QString> taken;
    for (const QString& path : paths) {
        TQShortCut record;
        QString reason;
        if (!ShortCutForFile(path, groupName, record, reason)) {
            result.Skipped.append({path, reason});
        } else if (taken.contains(record.FileName) || dm->ShortCutExists(record.FileName)) {
            result.Skipped.append({path, AddFiles::tr("已经存在的应用程序")});
        } else {
            taken.insert(record.FileName);
            result.Added.append(record);
        }
    }
    // Runs even when every file was skipped, in which case Added is empty.
    dm->AddShortCuts(result.Added);
    return result;
}
