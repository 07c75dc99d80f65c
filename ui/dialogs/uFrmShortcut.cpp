/*
 * Edits one quick-launch record in a dialog whose caller supplies the categories and the drive,
 * then reads the fields back with GetShortCut. SetGroups must come before SelectGroup or
 * SetShortCut, because both look categories up in the combo box. Editing the program or parameters
 * text refreshes the memo and the replace button. The replace button swaps a leading drive for the
 * drive variable, and OK accepts only when ValidationFailure finds nothing.
 */
#include "uFrmShortcut.h"

#include "Platform.h"
#include "uCommon.h"
#include "uEnvironment.h"
#include "uUiKit.h"

#include "ui_uFrmShortcut.h"

#include <QPushButton>

TfrmShortCut::TfrmShortCut(QWidget* parent) : QDialog(parent), ui(new Ui::TfrmShortCut) {
    ui->setupUi(this);
    ConnectEvents();
}

TfrmShortCut::~TfrmShortCut() {
    delete ui;
}

void TfrmShortCut::SetGroups(const QStringList& names) {
    ui->RzComboBox1->clear();
    ui->RzComboBox1->addItems(names);
}

void TfrmShortCut::SetRemoveDrive(const QString& drive) {
    RemoveDrive = drive;
}

void TfrmShortCut::ConnectEvents() {
    const auto fileChange = GuardedSlot(this, &TfrmShortCut::RzEditFileChange);
    // Both fields trigger the same handler, so the memo and the replace button follow either edit.
    connect(ui->RzEditFile, &QLineEdit::textChanged, this, fileChange);
    connect(ui->RzEditParameters, &QLineEdit::textChanged, this, fileChange);
    connect(ui->RzButton1, &QPushButton::clicked, this,
            GuardedSlot(this, &TfrmShortCut::RzButton1Click));
    connect(ui->RzButton2, &QPushButton::clicked, this,
            GuardedSlot(this, &TfrmShortCut::RzButton2Click));
    SetUpButtonBar(this, ui->RzDialogButtons1, &TfrmShortCut::RzDialogButtons1ClickOk);
}

void TfrmShortCut::SetMode(int mode) {
    // An edited record keeps its program: the program field and browse button are disabled and the
    // replace button is hidden.
    if (mode == ModeEdit) {
        setWindowTitle(tr("修改快速启动项目"));
        ui->RzEditFile->setEnabled(false);
        ui->RzButton1->setEnabled(false);
        ui->RzButton2->setVisible(false);
    } else {
        setWindowTitle(tr("新建快速启动项目"));
    }
    Mode = mode;
}

int TfrmShortCut::FindGroup(const QString& name) const {
    return ui->RzComboBox1->findText(name, Qt::MatchFixedString);
}

void TfrmShortCut::SelectGroup(const QString& name) {
    int index = FindGroup(name);
    // A name not in the list falls back to the first category. With no categories the index stays
    // -1 and nothing is selected.
    if (index < 0 && ui->RzComboBox1->count() > 0)
        index = 0;
    ui->RzComboBox1->setCurrentIndex(index);
}

void TfrmShortCut::SetShortCut(const TQShortCut& record) {
    // Unlike SelectGroup, this has no fallback, so an unknown category leaves the combo box with
    // no selection.
    ui->RzComboBox1->setCurrentIndex(FindGroup(record.GroupName));
    ui->RzEditText->setText(record.DisplayName);
    ui->RzEditFile->setText(record.FileName);
    ui->RzEditParameters->setText(record.Parameters);
}

TQShortCut TfrmShortCut::GetShortCut() const {
    TQShortCut record;
    record.GroupName = ui->RzComboBox1->currentText();
    record.DisplayName = ui->RzEditText->text();
    record.FileName = ui->RzEditFile->text();
    record.Parameters = ui->RzEditParameters->text();
    return record;
}

QString TfrmShortCut::RemoveDriveOf(const QString& path) const {
    if (RemoveDrive.isEmpty() ||
        !platform().pathBeginsWithDrive(path.toStdString(), RemoveDrive.toStdString()))
        return {};
    return RemoveDrive;
}

void TfrmShortCut::UpdateReplaceButton() {
    ui->RzButton2->setEnabled(!RemoveDriveOf(ui->RzEditFile->text()).isEmpty());
}

void TfrmShortCut::RzEditFileChange() {
    ui->RzMemo1->setPlainText(ui->RzEditFile->text());
    UpdateReplaceButton();
}

void TfrmShortCut::RzButton1Click() {
    const QString typed = ui->RzEditFile->text();
    // The programs usually sit on the drive KELDA runs from.
    const QString preset = typed.isEmpty() ? RemoveDrive : (Env ? Env->ExpandPath(typed) : typed);
    const QString chosen = PickProgramFile(this, preset);
    if (chosen.isEmpty())
        return;
    ui->RzEditText->setText(ExtractFileNameNoExt(chosen));
    // Setting the text fires textChanged, which refreshes the memo and the replace button.
    ui->RzEditFile->setText(chosen);
}

// The drive prefix gives way to the variable, so the path follows the drive to any computer.
void TfrmShortCut::RzButton2Click() {
    const QString path = ui->RzEditFile->text();
    const QString drive = RemoveDriveOf(path);
    if (drive.isEmpty())
        return;
    ui->RzEditFile->setText(WithDriveVariable(path, drive));
    ui->RzButton2->setEnabled(false);
}

QString TfrmShortCut::ValidationFailure() const {
    // Checks run in order and only the first failure found is shown. The length check runs last,
    // on the record exactly as GetShortCut would return it.
    if (ui->RzComboBox1->count() == 0)
        return tr("请先建立快速启动分类");
    if (ui->RzEditText->text().isEmpty())
        return tr("快速启动名称不能为空");
    if (ui->RzEditFile->text().isEmpty())
        return tr("程序不能为空");
    if (!GetShortCut().FitsTextLength())
        return tr("名称、程序和参数都不能超过%1个字符").arg(MaxShortCutTextLength);
    return {};
}

void TfrmShortCut::RzDialogButtons1ClickOk() {
    const QString failure = ValidationFailure();
    if (!failure.isEmpty()) {
        // The dialog stays open on a failure so the user can correct the field.
        PlainMessageBox(failure);
        return;
    }
    accept();
}
