/*
 * Collects a category name and one picture index, for a new category or for editing a stored one.
 * The caller supplies the pictures and an optional test for names already taken, and may preset an
 * existing category; it reads category() once the dialog is accepted. m_edited records whether the
 * name field holds real input rather than the prompt text it starts with. onOkClicked checks, in
 * order, for a missing name, an overlong one and a duplicate.
 */
#include "CategoryDialog.h"

#include "UiKit.h"

#include "ui_CategoryDialog.h"

#include <QPushButton>

CategoryDialog::CategoryDialog(QWidget* parent) : QDialog(parent), m_ui(new Ui::CategoryDialog) {
    m_ui->setupUi(this);
    // The prompt is selected, so that typing replaces it instead of going after it.
    m_ui->nameEdit->setFocus();
    // The prompt is selected before connectEvents, so setupUi's starting text never sets m_edited.
    m_ui->nameEdit->selectAll();
    // Connected after the prompt text is in place: only later changes count as typing.
    connectEvents();
}

CategoryDialog::~CategoryDialog() {
    // m_ui is a raw pointer that this dialog owns, and it is freed only here.
    delete m_ui;
}

void CategoryDialog::setPictures(const QList<QIcon>& pictures) {
    m_ui->pictureList->clear();
    for (int index = 0; index < pictures.size(); ++index) {
        auto* item =
            new QListWidgetItem(pictures.at(index), QString::number(index), m_ui->pictureList);
        // The index is also stored as item data, and selectedImageIndex reads it back from there
        // rather than from the caption.
        item->setData(Qt::UserRole, index);
    }
}

void CategoryDialog::setCategoryExists(const std::function<bool(const QString&)>& groupExists) {
    // An empty function turns off the duplicate check, since onOkClicked tests that one is present
    // before calling it.
    m_categoryExists = groupExists;
}

void CategoryDialog::setEditCategory(const Category& group, bool choosePicture) {
    m_originalName = group.categoryName;
    m_ui->nameEdit->setText(group.categoryName);
    // A stored name counts as typed, so OK accepts it even if the user leaves it unchanged.
    m_edited = true;
    // item() gives null for an index out of range; then nothing is selected and category() reports
    // picture 0.
    if (QListWidgetItem* picture = m_ui->pictureList->item(group.pictureIndex)) {
        m_ui->pictureList->setCurrentItem(picture);
        m_ui->pictureList->scrollToItem(picture);
    }
    m_ui->buttonBar->button(QDialogButtonBox::Ok)->setText(okCaption());
    if (choosePicture) {
        m_ui->pictureList->setFocus();
    } else {
        m_ui->nameEdit->setFocus();
        m_ui->nameEdit->selectAll();
    }
}

void CategoryDialog::connectEvents() {
    connect(m_ui->nameEdit, &QLineEdit::textChanged, this,
            guardedSlot(this, &CategoryDialog::onNameEdited));
    setUpButtonBar(this, m_ui->buttonBar, &CategoryDialog::onOkClicked, tr("新建"));
}

void CategoryDialog::onNameEdited() {
    m_edited = true;
}

int CategoryDialog::selectedImageIndex() const {
    const QList<QListWidgetItem*> selected = m_ui->pictureList->selectedItems();
    // When nothing is selected, picture 0 is used.
    return selected.isEmpty() ? 0 : selected.first()->data(Qt::UserRole).toInt();
}

Category CategoryDialog::category() const {
    Category group;
    group.categoryName = m_ui->nameEdit->text();
    group.pictureIndex = selectedImageIndex();
    return group;
}

// The name is taken exactly as typed: blanks are a name like any other.
void CategoryDialog::onOkClicked() {
    const QString name = m_ui->nameEdit->text();
    // An untouched prompt is refused in the same way as an empty name.
    if (name.isEmpty() || !m_edited) {
        showMessage(tr("请输入分类名称"), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    if (name.size() > MaxShortCutTextLength) {
        showMessage(tr("分类名称不能超过%1个字符").arg(MaxShortCutTextLength),
                    QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    // Comparing with the original name lets an edited category keep its own name without being
    // reported as taken.
    if (name != m_originalName && m_categoryExists && m_categoryExists(name)) {
        showMessage(tr("已经存在的分类！"), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    // accept() is reached only when all three checks pass; each refusal leaves the dialog open.
    accept();
}
