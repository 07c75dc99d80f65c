// TfrmMain's category and shortcut commands: each asks its dialog or question, hands the
// answer to the store and refreshes the window.

#include "uFrmMain.h"

#include "Platform.h"
#include "uCommon.h"
#include "uDataModule.h"
#include "uEnvironment.h"
#include "uFrmCrShortCutG.h"
#include "uFrmShortcut.h"
#include "uUiKit.h"

#include <QDir>
#include <QFileInfo>

namespace {

QStringList StoredGroupNames() {
    TQShortCutGroupList groups;
    dm->LoadGroups(groups);
    QStringList names;
    for (const TQShortCutGroup& group : groups)
        names.append(group.GroupName);
    return names;
}

} // namespace

void TfrmMain::ActionNewGroupExecute() {
    {
        TfrmCrShortCutG dialog(this);
        PrepareGroupEditor(dialog);
        if (ShowModal(dialog) == mrOk)
            dm->AddGroup(dialog.GetGroup());
    }
    LoadGroupTabs();
}

void TfrmMain::ActionDelGroupExecute() {
    const QString name = CurrentGroupName();
    if (name.isEmpty())
        return;
    if (MessageDlg(tr("确定要删除分类[%1]").arg(name), mtConfirmation, mbYesNo) != mrYes)
        return;
    dm->DeleteGroup(name);
    LoadGroupTabs();
}

// Every category editor offers the pictures and refuses a name that is taken.
void TfrmMain::PrepareGroupEditor(TfrmCrShortCutG& editor) {
    editor.SetPictures(dm->ImageList1.Icons());
    editor.SetGroupExists([](const QString& name) { return dm->GroupExists(name); });
}

// Every editor offers all stored categories and knows the drive behind %removedrive%.
void TfrmMain::PrepareShortCutEditor(TfrmShortCut& editor, int mode) {
    editor.SetGroups(StoredGroupNames());
    editor.SetRemoveDrive(Env->GetRemoveDrive());
    editor.SetMode(mode);
}

// The duplicate test runs on the path exactly as typed: a program stored once with its
// drive letter and once with %removedrive% counts as two programs.
void TfrmMain::AddUnlessStored(TQShortCut record) {
    if (dm->ShortCutExists(record.FileName)) {
        MessageDlg(tr("已经存在的应用程序！"), mtWarning, mbOK);
        return;
    }
    if (!record.HasNoFileName())
        dm->AddShortCut(record);
}

void TfrmMain::ActionAddScExecute() {
    {
        TfrmShortCut dialog;
        PrepareShortCutEditor(dialog, TfrmShortCut::ModeNew);
        dialog.SelectGroup(CurrentGroupName());
        if (ShowModal(dialog) == mrOk)
            AddUnlessStored(dialog.GetShortCut());
    }
    RefreshCurrentGroup();
}

void TfrmMain::ActionUpdateScExecute() {
    const TQShortCut* selected = FirstSelectedShortCut();
    if (selected == nullptr)
        return;
    // A copy: the list's records are replaced whenever the list is refilled.
    const TQShortCut record = *selected;
    {
        TfrmShortCut dialog;
        PrepareShortCutEditor(dialog, TfrmShortCut::ModeEdit);
        dialog.SetShortCut(record);
        if (ShowModal(dialog) == mrOk)
            dm->UpdateShortCut(record.FileName, dialog.GetShortCut());
    }
    RefreshCurrentGroup();
}

void TfrmMain::ActionDelScExecute() {
    const QList<TQShortCut*> selected = SelectedShortCuts();
    if (selected.isEmpty())
        return;
    if (MessageDlg(tr(" 确定删除选中的快速启动项目？"), mtConfirmation, mbYesNo) == mrYes) {
        for (const TQShortCut* record : selected)
            dm->DeleteShortCut(*record);
    }
    RefreshCurrentGroup();
}

void TfrmMain::ActionDeltreeExecute() {
    const QList<TQShortCut*> selected = SelectedShortCuts();
    if (selected.isEmpty())
        return;
    const QString question =
        tr(" 确定物理删除选中的快速启动项目？物理删除将删除应用程序所在目录所有文件！");
    // Both questions of the physical delete answer No to Enter: Yes must be chosen.
    if (MessageDlg(question, mtConfirmation, mbYesNo, DefaultNo) == mrYes) {
        for (const TQShortCut* record : selected)
            DeleteProgramFolder(*record);
    }
    RefreshCurrentGroup();
}

// The shortcut goes first, whatever becomes of its folder. The folder is resolved once and
// held: the question names its real path, and exactly that folder is deleted, whatever links
// on the way change meanwhile. A folder whose deletion would wipe a drive, the system, the
// user's own files or KELDA itself is kept, without a question; so is one named by a relative
// path, which would be taken from wherever KELDA was started.
void TfrmMain::DeleteProgramFolder(const TQShortCut& record) {
    dm->DeleteShortCut(record);
    const QString given = ExtractFolderPart(Env->ExpandPath(record.FileName));
    if (!given.isEmpty() && QDir::isRelativePath(given)) {
        MessageDlg(tr("目录[%1]不是完整的路径，无法确定是哪个目录，因此不能物理删除。"
                      "快捷方式已删除，目录保留。")
                       .arg(given),
                   mtWarning, mbOK);
        return;
    }
    const std::unique_ptr<HeldFolder> held = HoldFolder(given);
    const QString folder = held ? RealFolderPath(*held) : given;
    const QString keptBecause = held ? FolderKeptReason(folder) : QString();
    if (!keptBecause.isEmpty()) {
        MessageDlg(tr("目录[%1]不能物理删除：%2。快捷方式已删除，目录和其中的文件都保留；"
                      "如确需删除其中的文件，请在文件管理器中逐个删除。")
                       .arg(folder, keptBecause),
                   mtWarning, mbOK);
        return;
    }
    if (MessageDlg(tr("确定删除目录%1?").arg(folder), mtConfirmation, mbYesNo, DefaultNo) != mrYes)
        return;
    if (!held || !DeleteTree(*held))
        MessageDlg(tr("删除目录[%1]失败！").arg(folder), mtError, mbOK);
}

void TfrmMain::ActionOpenFolderExecute() {
    const TQShortCut* record = FirstSelectedShortCut();
    if (!record)
        return;
    const QString folder = ExtractFolderPart(Env->ExpandPath(record->FileName));
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        platform().shellOpen(folder.toStdString(), std::string(), std::string(), ShowNormal);
}

void TfrmMain::ActionRefreshExecute() {
    RefreshCurrentGroup();
}
