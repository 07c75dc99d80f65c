// TfrmMain's ways to fill and change categories besides the toolbar: files dropped on the
// list or on a tab, and the tab menu that renames a category or changes its picture.

#include "uFrmMain.h"
#include "ui_uFrmMain.h"

#include "uCommon.h"
#include "uDataModule.h"
#include "uFileDropArea.h"
#include "uFileShortCuts.h"
#include "uFrmCrShortCutG.h"
#include "uUiKit.h"

#include <QAction>
#include <QMenu>

namespace {

// One line per file, with the reason it was left out.
QString SkippedFilesText(int addedCount, const QList<TSkippedFile>& skipped) {
    QString text = addedCount == 1
                       ? TfrmMain::tr("已添加1个快速启动项目，下列文件没有添加：")
                       : TfrmMain::tr("已添加%1个快速启动项目，下列文件没有添加：").arg(addedCount);
    for (const TSkippedFile& file : skipped)
        text += '\n' + TfrmMain::tr("%1：%2").arg(file.FileName, file.Reason);
    return text;
}

TQShortCutGroup StoredGroup(const QString& name) {
    TQShortCutGroupList groups;
    dm->LoadGroups(groups);
    for (const TQShortCutGroup& group : groups)
        if (group.GroupName == name)
            return group;
    return {name, 0};
}

} // namespace

void TfrmMain::CreateCategoryCommands() {
    new TFileDropArea(ui->RzListView1, false, [this](const QStringList& files, const QString&) {
        RzListView1DragDrop(files);
    });
    new TFileDropArea(
        ui->RzTabControl1, true,
        [this](const QStringList& files, const QString& tab) { RzTabControl1DragDrop(files, tab); },
        GroupNameRole);

    auto* rename = new QAction(tr("重命名..."), this);
    rename->setObjectName(QStringLiteral("ActionRenameGroup"));
    auto* picture = new QAction(tr("更换图标..."), this);
    picture->setObjectName(QStringLiteral("ActionGroupPicture"));
    connect(rename, &QAction::triggered, this,
            GuardedSlot(this, &TfrmMain::ActionRenameGroupExecute));
    connect(picture, &QAction::triggered, this,
            GuardedSlot(this, &TfrmMain::ActionGroupPictureExecute));

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    PopupMenu3->addAction(rename);
    PopupMenu3->addAction(picture);
    PopupMenu3->addSeparator();
    PopupMenu3->addAction(ui->ActionDelGroup);
    ui->RzTabControl1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->RzTabControl1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Guarded([&] { RzTabControl1ContextPopup(at); }); });
}

void TfrmMain::RzListView1DragDrop(const QStringList& files) {
    AddDroppedFiles(files, CurrentGroupName());
}

// A drop beside the tabs goes to the selected category, as a drop on the list does.
void TfrmMain::RzTabControl1DragDrop(const QStringList& files, const QString& tabName) {
    AddDroppedFiles(files, tabName.isEmpty() ? CurrentGroupName() : tabName);
}

void TfrmMain::AddDroppedFiles(const QStringList& files, const QString& groupName) {
    if (ui->RzTabControl1->count() == 0) {
        PlainMessageBox(tr("请先建立快速启动分类"));
        return;
    }
    if (groupName.isEmpty()) {
        MessageDlg(tr("请先选择一个分类，再把文件拖到这里"), mtInformation, mbOK);
        return;
    }
    TAddFilesResult result;
    {
        const TBusyCursor busy;
        result = AddFilesAsShortCuts(files, groupName);
    }
    RefreshCurrentGroup();
    if (!result.Skipped.isEmpty())
        MessageDlg(SkippedFilesText(result.Added.size(), result.Skipped), mtWarning, mbOK);
}

// The menu belongs to the tab under the mouse, which a right click selects as a click does.
void TfrmMain::RzTabControl1ContextPopup(const QPoint& position) {
    QListWidgetItem* tab = ui->RzTabControl1->itemAt(position);
    if (tab == nullptr)
        return;
    if (!tab->isSelected()) {
        ui->RzTabControl1->setCurrentItem(tab);
        RefreshCurrentGroup();
    }
    PopupMenu3->popup(ui->RzTabControl1->viewport()->mapToGlobal(position));
}

void TfrmMain::ActionRenameGroupExecute() {
    EditCurrentGroup(false);
}

void TfrmMain::ActionGroupPictureExecute() {
    EditCurrentGroup(true);
}

// The category keeps its place among the tabs, stays selected when it was, and the tray menu
// shows the change at once.
void TfrmMain::EditCurrentGroup(bool choosePicture) {
    const QString name = CurrentGroupName();
    if (name.isEmpty())
        return;
    TQShortCutGroup changed;
    {
        TfrmCrShortCutG dialog(this);
        PrepareGroupEditor(dialog);
        dialog.SetEditGroup(StoredGroup(name), choosePicture);
        if (ShowModal(dialog) != mrOk)
            return;
        changed = dialog.GetGroup();
    }
    dm->UpdateGroup(name, changed);
    ReloadWholeList(changed.GroupName);
}
