// MainWindow's category and shortcut commands: each asks its dialog or question, hands the
// answer to the store and refreshes the window.

#include "MainWindow.h"

#include "CategoryDialog.h"
#include "DriveVariable.h"
#include "FileTools.h"
#include "PathText.h"
#include "Platform.h"
#include "ShortcutDialog.h"
#include "ShortcutStore.h"
#include "UiKit.h"

#include <QDir>
#include <QFileInfo>

namespace {

QStringList storedCategoryNames(const ShortcutStore& store) {
    CategoryList groups;
    store.loadCategories(groups);
    QStringList names;
    for (const Category& group : groups)
        names.append(group.categoryName);
    return names;
}

} // namespace

void MainWindow::newCategory() {
    {
        CategoryDialog dialog(this);
        prepareCategoryEditor(dialog);
        if (execModal(dialog) == QDialog::Accepted)
            m_store.addCategory(dialog.category());
    }
    loadCategoryTabs();
}

void MainWindow::removeCategory() {
    const QString name = currentCategoryName();
    if (name.isEmpty())
        return;
    if (showMessage(tr("确定要删除分类[%1]").arg(name), QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    m_store.deleteCategory(name);
    loadCategoryTabs();
}

// Every category editor offers the pictures and refuses a name that is taken.
void MainWindow::prepareCategoryEditor(CategoryDialog& editor) {
    editor.setPictures(m_store.categoryPictures.icons());
    editor.setCategoryExists([this](const QString& name) { return m_store.categoryExists(name); });
}

// Every editor offers all stored categories and knows the drive behind %removedrive%.
void MainWindow::prepareShortcutEditor(ShortcutDialog& editor, int mode) {
    editor.setCategories(storedCategoryNames(m_store));
    editor.setRemoveDrive(driveVariable->removeDrive());
    editor.setMode(mode);
}

// The duplicate test runs on the path exactly as typed: a program stored once with its
// drive letter and once with %removedrive% counts as two programs.
void MainWindow::addUnlessStored(Shortcut record) {
    if (m_store.shortcutExists(record.fileName)) {
        showMessage(tr("已经存在的应用程序！"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    if (!record.hasNoFileName())
        m_store.addShortcut(record);
}

void MainWindow::newShortcut() {
    {
        ShortcutDialog dialog;
        prepareShortcutEditor(dialog, ShortcutDialog::ModeNew);
        dialog.selectCategory(currentCategoryName());
        if (execModal(dialog) == QDialog::Accepted)
            addUnlessStored(dialog.shortcut());
    }
    refreshCurrentCategory();
}

void MainWindow::editShortcut() {
    const Shortcut* selected = firstSelectedShortcut();
    if (selected == nullptr)
        return;
    // A copy: the list's records are replaced whenever the list is refilled.
    const Shortcut record = *selected;
    {
        ShortcutDialog dialog;
        prepareShortcutEditor(dialog, ShortcutDialog::ModeEdit);
        dialog.setShortcut(record);
        if (execModal(dialog) == QDialog::Accepted)
            m_store.updateShortcut(record.fileName, dialog.shortcut());
    }
    refreshCurrentCategory();
}

void MainWindow::removeShortcut() {
    const QList<Shortcut*> selected = selectedShortcuts();
    if (selected.isEmpty())
        return;
    if (showMessage(tr(" 确定删除选中的快速启动项目？"), QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        for (const Shortcut* record : selected)
            m_store.deleteShortcut(*record);
    }
    refreshCurrentCategory();
}

void MainWindow::deleteWithFolder() {
    const QList<Shortcut*> selected = selectedShortcuts();
    if (selected.isEmpty())
        return;
    const QString question =
        tr(" 确定物理删除选中的快速启动项目？物理删除将删除应用程序所在目录所有文件！");
    // Both questions of the physical delete answer No to Enter: Yes must be chosen.
    if (showMessage(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::No) == QMessageBox::Yes) {
        for (const Shortcut* record : selected)
            deleteFolderOf(*record);
    }
    refreshCurrentCategory();
}

// The shortcut goes first, whatever becomes of its folder. The folder is resolved once and
// held: the question names its real path, and exactly that folder is deleted, whatever links
// on the way change meanwhile. A folder whose deletion would wipe a drive, the system, the
// user's own files or KELDA itself is kept, without a question; so is one named by a relative
// path, which would be taken from wherever KELDA was started.
void MainWindow::deleteFolderOf(const Shortcut& record) {
    m_store.deleteShortcut(record);
    const QString given = extractFolderPart(driveVariable->expandPath(record.fileName));
    if (!given.isEmpty() && QDir::isRelativePath(given)) {
        showMessage(tr("目录[%1]不是完整的路径，无法确定是哪个目录，因此不能物理删除。"
                       "快捷方式已删除，目录保留。")
                        .arg(given),
                    QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    const std::unique_ptr<HeldFolder> held = holdFolder(given);
    const QString folder = held ? realFolderPath(*held) : nativePath(given);
    const QString keptBecause = held ? folderKeptReason(folder) : QString();
    if (!keptBecause.isEmpty()) {
        showMessage(tr("目录[%1]不能物理删除：%2。快捷方式已删除，目录和其中的文件都保留；"
                       "如确需删除其中的文件，请在文件管理器中逐个删除。")
                        .arg(folder, keptBecause),
                    QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    if (showMessage(tr("确定删除目录%1?").arg(folder), QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!held || !deleteTree(*held))
        showMessage(tr("删除目录[%1]失败！").arg(folder), QMessageBox::Critical, QMessageBox::Ok);
}

void MainWindow::openProgramFolder() {
    const Shortcut* record = firstSelectedShortcut();
    if (!record)
        return;
    const QString folder = extractFolderPart(driveVariable->expandPath(record->fileName));
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        platform().shellOpen(folder.toStdString(), std::string(), std::string(), ShowNormal);
}

void MainWindow::refreshList() {
    refreshCurrentCategory();
}
