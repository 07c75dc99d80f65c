// MainWindow's ways to fill and change categories besides the toolbar: files dropped on the
// list or on a tab, and the tab menu that renames a category or changes its picture.

#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "CategoryDialog.h"
#include "FileDropArea.h"
#include "FileShortcuts.h"
#include "FileTools.h"
#include "ShortcutStore.h"
#include "UiKit.h"

#include <QAction>
#include <QMenu>

namespace {

// One line per file, with the reason it was left out.
QString skippedFilesText(int addedCount, const QList<SkippedFile>& skipped) {
    QString text =
        addedCount == 1
            ? MainWindow::tr("已添加1个快速启动项目，下列文件没有添加：")
            : MainWindow::tr("已添加%1个快速启动项目，下列文件没有添加：").arg(addedCount);
    for (const SkippedFile& file : skipped)
        text += '\n' + MainWindow::tr("%1：%2").arg(file.fileName, file.reason);
    return text;
}

Category storedCategory(const ShortcutStore& store, const QString& name) {
    CategoryList groups;
    store.loadCategories(groups);
    for (const Category& group : groups)
        if (group.categoryName == name)
            return group;
    return {name, 0};
}

} // namespace

void MainWindow::createCategoryCommands() {
    new FileDropArea(m_ui->shortcutList, false, [this](const QStringList& files, const QString&) {
        onFilesDroppedOnList(files);
    });
    new FileDropArea(
        m_ui->categoryTabs, true,
        [this](const QStringList& files, const QString& tab) { onFilesDroppedOnTab(files, tab); },
        CategoryNameRole);

    auto* rename = new QAction(tr("重命名..."), this);
    rename->setObjectName(QStringLiteral("renameCategoryAction"));
    auto* picture = new QAction(tr("更换图标..."), this);
    picture->setObjectName(QStringLiteral("categoryPictureAction"));
    connect(rename, &QAction::triggered, this, guardedSlot(this, &MainWindow::renameCategory));
    connect(picture, &QAction::triggered, this,
            guardedSlot(this, &MainWindow::changeCategoryPicture));

    m_categoryMenu = new QMenu(this);
    m_categoryMenu->setObjectName(QStringLiteral("categoryMenu"));
    m_categoryMenu->addAction(rename);
    m_categoryMenu->addAction(picture);
    m_categoryMenu->addSeparator();
    m_categoryMenu->addAction(m_ui->deleteCategoryAction);
    m_ui->categoryTabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui->categoryTabs, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { guarded([&] { showCategoryMenu(at); }); });
}

void MainWindow::onFilesDroppedOnList(const QStringList& files) {
    addDroppedFiles(files, currentCategoryName());
}

// A drop beside the tabs goes to the selected category, as a drop on the list does.
void MainWindow::onFilesDroppedOnTab(const QStringList& files, const QString& tabName) {
    addDroppedFiles(files, tabName.isEmpty() ? currentCategoryName() : tabName);
}

void MainWindow::addDroppedFiles(const QStringList& files, const QString& groupName) {
    if (m_ui->categoryTabs->count() == 0) {
        showPlainMessage(tr("请先建立快速启动分类"));
        return;
    }
    if (groupName.isEmpty()) {
        showMessage(tr("请先选择一个分类，再把文件拖到这里"), QMessageBox::Information,
                    QMessageBox::Ok);
        return;
    }
    AddFilesResult result;
    {
        const BusyCursor busy;
        result = addFilesAsShortcuts(m_store, files, groupName);
    }
    refreshCurrentCategory();
    if (!result.skipped.isEmpty())
        showMessage(skippedFilesText(result.added.size(), result.skipped), QMessageBox::Warning,
                    QMessageBox::Ok);
}

// The menu belongs to the tab under the mouse, which a right click selects as a click does.
void MainWindow::showCategoryMenu(const QPoint& position) {
    QListWidgetItem* tab = m_ui->categoryTabs->itemAt(position);
    if (tab == nullptr)
        return;
    if (!tab->isSelected()) {
        m_ui->categoryTabs->setCurrentItem(tab);
        refreshCurrentCategory();
    }
    m_categoryMenu->popup(m_ui->categoryTabs->viewport()->mapToGlobal(position));
}

void MainWindow::renameCategory() {
    editCurrentCategory(false);
}

void MainWindow::changeCategoryPicture() {
    editCurrentCategory(true);
}

// The category keeps its place among the tabs, stays selected when it was, and the tray menu
// shows the change at once.
void MainWindow::editCurrentCategory(bool choosePicture) {
    const QString name = currentCategoryName();
    if (name.isEmpty())
        return;
    Category changed;
    {
        CategoryDialog dialog(this);
        prepareCategoryEditor(dialog);
        dialog.setEditCategory(storedCategory(m_store, name), choosePicture);
        if (execModal(dialog) != QDialog::Accepted)
            return;
        changed = dialog.category();
    }
    m_store.updateCategory(name, changed);
    reloadWholeList(changed.categoryName);
}
