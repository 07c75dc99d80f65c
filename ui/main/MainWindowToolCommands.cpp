// MainWindow's batch search, options and About commands.

#include "MainWindow.h"

#include "AboutDialog.h"
#include "BackgroundSearch.h"
#include "DriveVariable.h"
#include "FileTools.h"
#include "HotKeySetting.h"
#include "InterfaceLanguage.h"
#include "KeldaError.h"
#include "OptionsDialog.h"
#include "PathText.h"
#include "Platform.h"
#include "PortableSettings.h"
#include "SearchDialog.h"
#include "SearchProgressDialog.h"
#include "ShortcutDialog.h"
#include "ShortcutStore.h"
#include "UiKit.h"

#include <QDir>

#include <optional>

namespace {

// The walk runs on its own thread under the progress dialog; nothing when the user cancelled
// it. The hourglass covers the walk only.
// The finds; a box says how many folders and files the walk had to pass over.
std::optional<QStringList> searchForFiles(const SearchInfo& info, QWidget* window) {
    BackgroundSearch search(info.path, info.mask,
                            searchDepthFor(info.allSubDirs, info.depthLimited, info.depth));
    const BusyCursor busy;
    SearchProgressDialog progress(search, window);
    if (!progress.runUntilDone())
        return std::nullopt;
    if (!search.failure().isEmpty())
        throw KeldaError(search.failure());
    if (const int skipped = search.progress().skippedCount())
        showMessage(
            MainWindow::tr("有%1个文件或文件夹的路径超过系统允许的长度，没有搜索。").arg(skipped),
            QMessageBox::Information, QMessageBox::Ok);
    return search.finds();
}

QString progressText(int done, int count) {
    return MainWindow::tr("正在处理%1/%2个文件").arg(done).arg(count);
}

QStringList logicalDrives() {
    QStringList drives;
    for (const std::string& drive : platform().logicalDrives())
        drives.append(QString::fromStdString(drive));
    return drives;
}

// Asking for the drive behind %removedrive% records the program's own drive when none is set.
void showCurrentOptions(OptionsDialog& dialog) {
    dialog.setDrives(logicalDrives());
    OptionSettings settings;
    settings.removeDrive = driveVariable->removeDrive();
    const QString exePath = QString::fromStdString(platform().executablePath());
    dialog.setProgram(exePath, QString::fromStdString(platform().drivePart(exePath.toStdString())));
    settings.runAtStart = platform().runAtStartPresent();
    settings.startInTray = readSetting("min") == "1";
    settings.hotKey = storedHotKey();
    settings.language = storedInterfaceLanguage();
    settings.keepOnDrive = settingsOnDrive();
    dialog.setRunAtStartMoment(platform().runAtStartMoment());
    dialog.setSettings(settings);
    dialog.setHotKeySupported(platform().globalHotKeysSupported());
}

// A failed write throws, and the settings after it keep their old values. The drive comes
// first, on its own (recordRemoveDrive): with none selected the variable keeps its value.
void storeStartOptions(const OptionSettings& settings) {
    if (!settingsOnDrive()) {
        if (settings.runAtStart)
            platform().writeRunAtStart(platform().executablePath());
        else
            platform().deleteRunAtStart();
    }
    writeSetting("min", settings.startInTray ? "1" : "0");
    storeHotKey(settings.hotKey);
    if (settings.language != storedInterfaceLanguage()) {
        storeInterfaceLanguage(settings.language);
        showMessage(MainWindow::tr("界面语言将在下次启动 KELDA 时更换"), QMessageBox::Information,
                    QMessageBox::Ok);
    }
}

QString keepOnDriveQuestion() {
    QString question =
        MainWindow::tr("KELDA的设置和驱动器变量将保存在驱动器上的%1中，并从本机删除。")
            .arg(QDir::toNativeSeparators(driveSettingsFile()));
    if (platform().runAtStartPresent())
        question += MainWindow::tr("随系统启动需要在本机写入，因此也将关闭。");
    return question + MainWindow::tr("要继续吗？");
}

// Moves the settings between the computer and the drive as the options ask; false when the
// user declined the move to the drive, which leaves every option as it was.
bool moveSettingsAsChosen(bool keepOnDrive) {
    if (keepOnDrive == settingsOnDrive())
        return true;
    if (!keepOnDrive) {
        keepSettingsOnComputer();
        return true;
    }
    if (showMessage(keepOnDriveQuestion(), QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    keepSettingsOnDrive();
    if (platform().runAtStartPresent())
        platform().deleteRunAtStart();
    return true;
}

} // namespace

// Offers one find in the shortcut editor; returns the category the editor showed when it
// closed, which is proposed for the next find.
QString MainWindow::offerFind(const QString& find, const QString& category) {
    Shortcut proposal;
    proposal.categoryName = category;
    proposal.fileName = find;
    proposal.displayName = extractFileNameNoExt(find);

    ShortcutDialog editor;
    prepareShortcutEditor(editor, ShortcutDialog::ModeNew);
    editor.setShortcut(proposal);
    // A category missing from the editor's list falls back to the first one, so no
    // shortcut is stored under a category that no tab shows.
    editor.selectCategory(category);
    const int result = execModal(editor);
    const Shortcut chosen = editor.shortcut();
    if (result == QDialog::Accepted)
        addUnlessStored(chosen);
    return chosen.categoryName;
}

void MainWindow::searchFolders() {
    SearchInfo info;
    {
        SearchDialog dialog(this);
        if (execModal(dialog) != QDialog::Accepted)
            return;
        info = dialog.searchInfo;
    }
    const std::optional<QStringList> found = searchForFiles(info, this);
    if (!found)
        return;
    const QStringList& finds = *found;
    if (finds.isEmpty()) {
        showMessage(tr("没有搜索到可执行文件"), QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    const QString question = tr("找到%1个可执行文件，要进行分类么？").arg(finds.size());
    if (showMessage(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // Damage is told before the first of many rows goes in, not written into.
    m_store.checkTables({ShortcutStore::Table::ShortCuts});
    QString category = currentCategoryName();
    for (int i = 0; i < finds.size(); ++i) {
        category = offerFind(finds.at(i), category);
        showStatus(progressText(i + 1, finds.size()));
    }
    // The selected category shows what the batch added to it.
    refreshCurrentCategory();
    showStatus(tr("批量处理文件结束。"));
}

void MainWindow::showOptions() {
    OptionsDialog dialog(this);
    showCurrentOptions(dialog);
    if (execModal(dialog) != QDialog::Accepted)
        return;
    const OptionSettings settings = dialog.settings();
    if (!moveSettingsAsChosen(settings.keepOnDrive))
        return;
    const QString drive = driveVariable->removeDrive();
    driveVariable->recordRemoveDrive(settings.removeDrive);
    if (driveVariable->removeDrive() != drive)
        followRemoveDrive();
    storeStartOptions(settings);
    switch (applyGlobalHotKey()) {
    case HotKeyOutcome::Busy:
        showMessage(tr("全局热键已被其他程序占用，请另选一个。"), QMessageBox::Warning,
                    QMessageBox::Ok);
        break;
    case HotKeyOutcome::Unusable:
        showMessage(tr("这个键盘上没有全局热键的键，请另选一个。"), QMessageBox::Warning,
                    QMessageBox::Ok);
        break;
    default:
        break;
    }
}

void MainWindow::showAbout() {
    AboutDialog box(this);
    execModal(box);
}
