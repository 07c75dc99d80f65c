// TfrmMain's batch search, options and About commands.

#include "uFrmMain.h"

#include "About.h"
#include "KeldaError.h"
#include "Platform.h"
#include "uBackgroundSearch.h"
#include "uCommon.h"
#include "uEnvironment.h"
#include "uFrmOption.h"
#include "uFrmSearch.h"
#include "uFrmSearchProgress.h"
#include "uFrmShortcut.h"
#include "uHotKey.h"
#include "uLanguage.h"
#include "uSettings.h"
#include "uUiKit.h"

#include <QDir>

#include <optional>

namespace {

// The walk runs on its own thread under the progress dialog; nothing when the user cancelled
// it. The hourglass covers the walk only.
// The finds; a box says how many folders and files the walk had to pass over.
std::optional<QStringList> SearchForFiles(const TSearchInfo& info, QWidget* window) {
    TBackgroundSearch search(info.Path, info.Mask,
                             SearchDepthFor(info.AllSubDirs, info.DepthLimited, info.Depth));
    const TBusyCursor busy;
    TfrmSearchProgress progress(search, window);
    if (!progress.RunUntilDone())
        return std::nullopt;
    if (!search.Failure().isEmpty())
        throw KeldaError(search.Failure());
    if (const int skipped = search.Progress().SkippedCount())
        MessageDlg(
            TfrmMain::tr("有%1个文件或文件夹的路径超过系统允许的长度，没有搜索。").arg(skipped),
            mtInformation, mbOK);
    return search.Finds();
}

QString ProgressText(int done, int count) {
    return TfrmMain::tr("正在处理%1/%2个文件").arg(done).arg(count);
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
    settings.StartInTray = ReadSetting("min") == "1";
    settings.HotKey = StoredHotKey();
    settings.Language = StoredInterfaceLanguage();
    settings.KeepOnDrive = SettingsOnDrive();
    dialog.SetRunAtStartMoment(platform().runAtStartMoment());
    dialog.SetSettings(settings);
    dialog.SetHotKeySupported(platform().globalHotKeysSupported());
}

// A failed write throws, and the settings after it keep their old values. The drive comes
// first, on its own (RecordRemoveDrive): with none selected the variable keeps its value.
void StoreStartOptions(const TOptionSettings& settings) {
    if (!SettingsOnDrive()) {
        if (settings.RunAtStart)
            platform().writeRunAtStart(platform().executablePath());
        else
            platform().deleteRunAtStart();
    }
    WriteSetting("min", settings.StartInTray ? "1" : "0");
    StoreHotKey(settings.HotKey);
    if (settings.Language != StoredInterfaceLanguage()) {
        StoreInterfaceLanguage(settings.Language);
        MessageDlg(TfrmMain::tr("界面语言将在下次启动 KELDA 时更换"), mtInformation, mbOK);
    }
}

QString KeepOnDriveQuestion() {
    QString question = TfrmMain::tr("KELDA的设置和驱动器变量将保存在驱动器上的%1中，并从本机删除。")
                           .arg(QDir::toNativeSeparators(DriveSettingsFile()));
    if (platform().runAtStartPresent())
        question += TfrmMain::tr("随系统启动需要在本机写入，因此也将关闭。");
    return question + TfrmMain::tr("要继续吗？");
}

// Moves the settings between the computer and the drive as the options ask; false when the
// user declined the move to the drive, which leaves every option as it was.
bool MoveSettingsAsChosen(bool keepOnDrive) {
    if (keepOnDrive == SettingsOnDrive())
        return true;
    if (!keepOnDrive) {
        KeepSettingsOnComputer();
        return true;
    }
    if (MessageDlg(KeepOnDriveQuestion(), mtConfirmation, mbYesNo) != mrYes)
        return false;
    KeepSettingsOnDrive();
    if (platform().runAtStartPresent())
        platform().deleteRunAtStart();
    return true;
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
        TfrmSearch dialog(this);
        if (ShowModal(dialog) != mrOk)
            return;
        info = dialog.SearchInfo;
    }
    const std::optional<QStringList> found = SearchForFiles(info, this);
    if (!found)
        return;
    const QStringList& finds = *found;
    if (finds.isEmpty()) {
        MessageDlg(tr("没有搜索到可执行文件"), mtInformation, mbOK);
        return;
    }
    const QString question = tr("找到%1个可执行文件，要进行分类么？").arg(finds.size());
    if (MessageDlg(question, mtConfirmation, mbYesNo) != mrYes)
        return;
    QString category = CurrentGroupName();
    for (int i = 0; i < finds.size(); ++i) {
        category = OfferFind(finds.at(i), category);
        ShowStatus(ProgressText(i + 1, finds.size()));
    }
    // The selected category shows what the batch added to it.
    RefreshCurrentGroup();
    ShowStatus(tr("批量处理文件结束。"));
}

void TfrmMain::ActionOptionExecute() {
    TfrmOption dialog(this);
    ShowCurrentOptions(dialog);
    if (ShowModal(dialog) != mrOk)
        return;
    const TOptionSettings settings = dialog.GetSettings();
    if (!MoveSettingsAsChosen(settings.KeepOnDrive))
        return;
    const QString drive = Env->GetRemoveDrive();
    Env->RecordRemoveDrive(settings.RemoveDrive);
    if (Env->GetRemoveDrive() != drive)
        FollowRemoveDrive();
    StoreStartOptions(settings);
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
    TAboutBox box(this);
    ShowModal(box);
}
