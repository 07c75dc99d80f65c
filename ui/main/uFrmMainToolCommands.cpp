// TfrmMain's batch search, options and About commands.

#include "uFrmMain.h"

#include "About.h"
#include "Platform.h"
#include "uCommon.h"
#include "uEnvironment.h"
#include "uFrmOption.h"
#include "uFrmSearch.h"
#include "uFrmShortcut.h"
#include "uHotKey.h"
#include "uUiKit.h"

namespace {

// The first flag that is set chooses the search; neither searches the chosen folder only.
QStringList SearchForFiles(const TSearchInfo& info) {
    QStringList finds;
    TBusyCursor busy;
    if (info.AllSubDirs)
        SearchFiles(info.Path, info.Mask, true, finds);
    else if (info.DepthLimited)
        SearchFilesDepth(info.Path, info.Mask, info.Depth, finds);
    else
        SearchFiles(info.Path, info.Mask, false, finds);
    return finds;
}

QString ProgressText(int done, int count) {
    return QStringLiteral("正在处理") + QString::number(done) + '/' + QString::number(count) +
           QStringLiteral("个文件");
}

QStringList LogicalDrives() {
    QStringList drives;
    for (const std::string& drive : platform().logicalDrives())
        drives.append(QString::fromStdString(drive));
    return drives;
}

// Asking for the drive behind %removedrive% records the program's own drive when none is set.
void ShowCurrentOptions(TfrmOption& dialog) {
    dialog.SetDrives(LogicalDrives());
    TOptionSettings settings;
    settings.RemoveDrive = Env->GetRemoveDrive();
    const QString exePath = QString::fromStdString(platform().executablePath());
    dialog.SetProgram(exePath, QString::fromStdString(platform().drivePart(exePath.toStdString())));
    settings.RunAtStart = platform().runAtStartPresent();
    settings.StartInTray = platform().readSetting("min") == "1";
    settings.HotKey = StoredHotKey();
    dialog.SetSettings(settings);
    dialog.SetHotKeySupported(platform().globalHotKeysSupported());
}

// A failed write throws, and the settings after it keep their old values.
void StoreOptions(const TOptionSettings& settings) {
    // With no drive selected the variable keeps its value rather than being emptied.
    if (!settings.RemoveDrive.isEmpty() && settings.RemoveDrive != Env->GetRemoveDrive())
        Env->SetVariable(QStringLiteral("removedrive"), settings.RemoveDrive, true);
    if (settings.RunAtStart)
        platform().writeRunAtStart(platform().executablePath());
    else
        platform().deleteRunAtStart();
    platform().writeSetting("min", settings.StartInTray ? "1" : "0");
    StoreHotKey(settings.HotKey);
}

} // namespace

// Offers one find in the shortcut editor; returns the category the editor showed when it
// closed, which is proposed for the next find.
QString TfrmMain::OfferFind(const QString& find, const QString& category) {
    TQShortCut proposal;
    proposal.GroupName = category;
    proposal.FileName = find;
    proposal.DisplayName = ExtractFileNameNoExt(find);

    TfrmShortCut editor;
    PrepareShortCutEditor(editor, TfrmShortCut::ModeNew);
    editor.SetShortCut(proposal);
    // A category missing from the editor's list falls back to the first one, so no
    // shortcut is stored under a category that no tab shows.
    editor.SelectGroup(category);
    const int result = ShowModal(editor);
    const TQShortCut chosen = editor.GetShortCut();
    if (result == mrOk)
        AddUnlessStored(chosen);
    return chosen.GroupName;
}

void TfrmMain::ActionSearchScExecute() {
    TSearchInfo info;
    {
        TfrmSearch dialog;
        if (ShowModal(dialog) != mrOk)
            return;
        info = dialog.SearchInfo;
    }
    const QStringList finds = SearchForFiles(info);
    if (finds.isEmpty()) {
        MessageDlg(QStringLiteral("没有搜索到可执行文件"), mtInformation, mbOK);
        return;
    }
    const QString question = QStringLiteral("找到") + QString::number(finds.size()) +
                             QStringLiteral("个可执行文件，要进行分类么？");
    if (MessageDlg(question, mtConfirmation, mbYesNo) != mrYes)
        return;
    QString category = CurrentGroupName();
    for (int i = 0; i < finds.size(); ++i) {
        category = OfferFind(finds.at(i), category);
        ShowStatus(ProgressText(i + 1, finds.size()));
    }
    ShowStatus(QStringLiteral("批量处理文件结束。"));
}

void TfrmMain::ActionOptionExecute() {
    TfrmOption dialog;
    ShowCurrentOptions(dialog);
    if (ShowModal(dialog) != mrOk)
        return;
    StoreOptions(dialog.GetSettings());
    switch (ApplyGlobalHotKey()) {
    case HotKeyOutcome::Busy:
        MessageDlg(tr("全局热键已被其他程序占用，请另选一个。"), mtWarning, mbOK);
        break;
    case HotKeyOutcome::Unusable:
        MessageDlg(tr("这个键盘上没有全局热键的键，请另选一个。"), mtWarning, mbOK);
        break;
    default:
        break;
    }
}

void TfrmMain::ActionAboutExecute() {
    TAboutBox box;
    ShowModal(box);
}
