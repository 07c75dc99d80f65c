/*
 * Collects and checks one quick-start shortcut: its category, display name, program and
 * parameters. The opener fills it through setCategories, setRemoveDrive and setMode, then calls
 * selectCategory or setShortcut, and reads the result back with shortcut() after accept. Editing
 * the program or parameters copies the program text into the hint box and enables the replace
 * button only while the program path begins with the remove drive. That button swaps the drive
 * prefix for the drive variable. OK accepts only when validationFailure has nothing to report.
 */
#include "ShortcutDialog.h"

#include "DriveVariable.h"
#include "PathText.h"
#include "Platform.h"
#include "UiKit.h"

#include "ui_ShortcutDialog.h"

#include <QPushButton>

ShortcutDialog::ShortcutDialog(QWidget* parent) : QDialog(parent), m_ui(new Ui::ShortcutDialog) {
    m_ui->setupUi(this);
    connectEvents();
}

ShortcutDialog::~ShortcutDialog() {
    delete m_ui;
}

void ShortcutDialog::setCategories(const QStringList& names) {
    m_ui->categoryBox->clear();
    m_ui->categoryBox->addItems(names);
}

void ShortcutDialog::setRemoveDrive(const QString& drive) {
    m_removeDrive = drive;
}

void ShortcutDialog::connectEvents() {
    const auto fileChange = guardedSlot(this, &ShortcutDialog::onProgramEdited);
    connect(m_ui->programEdit, &QLineEdit::textChanged, this, fileChange);
    connect(m_ui->parametersEdit, &QLineEdit::textChanged, this, fileChange);
    connect(m_ui->browseButton, &QPushButton::clicked, this,
            guardedSlot(this, &ShortcutDialog::browseProgram));
    connect(m_ui->replaceDriveButton, &QPushButton::clicked, this,
            guardedSlot(this, &ShortcutDialog::replaceDriveWithVariable));
    setUpButtonBar(this, m_ui->buttonBar, &ShortcutDialog::onOkClicked);
}

void ShortcutDialog::setMode(int mode) {
    if (mode == ModeEdit) {
        setWindowTitle(tr("修改快速启动项目"));
        // In edit mode the program path is fixed, so only the category, name and parameters can
        // change.
        m_ui->programEdit->setEnabled(false);
        m_ui->browseButton->setEnabled(false);
        m_ui->replaceDriveButton->setVisible(false);
    } else {
        setWindowTitle(tr("新建快速启动项目"));
    }
    m_mode = mode;
}

int ShortcutDialog::findCategory(const QString& name) const {
    return m_ui->categoryBox->findText(name, Qt::MatchFixedString);
}

void ShortcutDialog::selectCategory(const QString& name) {
    int index = findCategory(name);
    // An unknown name falls back to the first category; with an empty list the index stays -1 and
    // nothing is selected.
    if (index < 0 && m_ui->categoryBox->count() > 0)
        index = 0;
    m_ui->categoryBox->setCurrentIndex(index);
}

void ShortcutDialog::setShortcut(const Shortcut& record) {
    // Unlike selectCategory, an unknown category gives -1 here, which clears the selection instead
    // of picking the first entry.
    m_ui->categoryBox->setCurrentIndex(findCategory(record.categoryName));
    m_ui->nameEdit->setText(record.displayName);
    m_ui->programEdit->setText(record.fileName);
    m_ui->parametersEdit->setText(record.parameters);
}

Shortcut ShortcutDialog::shortcut() const {
    Shortcut record;
    record.categoryName = m_ui->categoryBox->currentText();
    record.displayName = m_ui->nameEdit->text();
    record.fileName = m_ui->programEdit->text();
    record.parameters = m_ui->parametersEdit->text();
    return record;
}

QString ShortcutDialog::removeDriveOf(const QString& path) const {
    // Empty when no drive was set or when platform() says the path does not begin with it.
    if (m_removeDrive.isEmpty() ||
        !platform().pathBeginsWithDrive(path.toStdString(), m_removeDrive.toStdString()))
        return {};
    return m_removeDrive;
}

void ShortcutDialog::updateReplaceButton() {
    m_ui->replaceDriveButton->setEnabled(!removeDriveOf(m_ui->programEdit->text()).isEmpty());
}

void ShortcutDialog::onProgramEdited() {
    m_ui->hintText->setPlainText(m_ui->programEdit->text());
    updateReplaceButton();
}

void ShortcutDialog::browseProgram() {
    const QString typed = m_ui->programEdit->text();
    // The programs usually sit on the drive KELDA runs from.
    const QString preset = typed.isEmpty()
                               ? m_removeDrive
                               : (driveVariable ? driveVariable->expandPath(typed) : typed);
    const QString chosen = pickProgramFile(this, preset);
    if (chosen.isEmpty())
        return;
    m_ui->nameEdit->setText(extractFileNameNoExt(chosen));
    m_ui->programEdit->setText(chosen);
}

// The drive prefix gives way to the variable, so the path follows the drive to any computer.
void ShortcutDialog::replaceDriveWithVariable() {
    const QString path = m_ui->programEdit->text();
    const QString drive = removeDriveOf(path);
    if (drive.isEmpty())
        return;
    // setText already runs onProgramEdited through textChanged. Disabling afterwards keeps the
    // button off even if the rewritten path still matches the drive.
    m_ui->programEdit->setText(withDriveVariable(path, drive));
    m_ui->replaceDriveButton->setEnabled(false);
}

QString ShortcutDialog::validationFailure() const {
    if (m_ui->categoryBox->count() == 0)
        return tr("请先建立快速启动分类");
    if (m_ui->nameEdit->text().isEmpty())
        return tr("快速启动名称不能为空");
    if (m_ui->programEdit->text().isEmpty())
        return tr("程序不能为空");
    // This is checked last, on the assembled record, so the length message appears only once every
    // required field is filled.
    if (!shortcut().fitsTextLength())
        return tr("名称、程序和参数都不能超过%1个字符").arg(MaxShortCutTextLength);
    return {};
}

void ShortcutDialog::onOkClicked() {
    const QString failure = validationFailure();
    if (!failure.isEmpty()) {
        showPlainMessage(failure);
        return;
    }
    accept();
}
