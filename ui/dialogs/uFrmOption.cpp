#include "uFrmOption.h"

#include "HotKeyText.h"
#include "KeldaError.h"
#include "Platform.h"
#include "uCommon.h"
#include "uHotKey.h"
#include "uHotKeyField.h"
#include "uUiKit.h"
#include "ui_uFrmOption.h"

#include <QPushButton>
#include <QSignalBlocker>

#include <variant>

namespace {

bool IsSeparator(QChar c) {
    return c == '\\' || c == '/';
}

// Replaces the file by a new one renamed into place, so a link of that name is replaced, not
// written through; anything else of that name (a folder, a FIFO) is left alone and reported. A
// failure names the path and the system's reason.
void WriteTextFile(const QString& path, const QByteArray& content) {
    const FileReplacement result =
        platform().replaceRegularFile(path.toStdString(), content.toStdString());
    if (result.outcome == FileReplacement::NotARegularFile)
        throw KeldaError(TfrmOption::tr("%1 不是普通文件（可能是文件夹、管道或设备），"
                                        "没有写入autorun.inf。请先检查并移走它")
                             .arg(path));
    if (result.outcome == FileReplacement::Failed)
        throw KeldaError(TfrmOption::tr("无法写入文件 %1（%2）。请确认驱动器没有写保护，"
                                        "并且有足够的空间")
                             .arg(path, QString::fromStdString(result.reason)));
}

} // namespace

TAutorunTarget AutorunTargetFor(const QString& exePath, const QString& drive) {
    QString rest = exePath.mid(drive.size());
    // The separator after the drive is the one the executable's own path uses; a drive
    // that already ends in one (the POSIX root "/") needs none.
    QString separator = QStringLiteral("\\");
    if (!rest.isEmpty() && IsSeparator(rest.front())) {
        separator = rest.front();
        rest.remove(0, 1);
    } else if (!drive.isEmpty() && IsSeparator(drive.back())) {
        separator.clear();
    }
    return {drive + separator + QStringLiteral("autorun.inf"), rest};
}

QString AutorunText(const QString& relativePath) {
    const QString lineEnd = QStringLiteral("\r\n");
    return QStringLiteral("[autorun]") + lineEnd + QStringLiteral("OPEN=") + relativePath +
           lineEnd + QStringLiteral("ICON=") + relativePath + lineEnd +
           QStringLiteral("ACTION = Usb-Menu") + lineEnd;
}

TfrmOption::TfrmOption(QWidget* parent) : QDialog(parent), ui(new Ui::TfrmOption) {
    ui->setupUi(this);
    HotKeyField = new THotKeyField(this);
    ui->verticalLayout->insertWidget(ui->verticalLayout->indexOf(ui->RzDialogButtons1),
                                     HotKeyField);
    ConnectEvents();
}

TfrmOption::~TfrmOption() = default;

void TfrmOption::ConnectEvents() {
    SetUpButtonBar(this, ui->RzDialogButtons1, &TfrmOption::RzDialogButtons1ClickOk);
    connect(ui->RzButtonCreateFile, &QPushButton::clicked, this,
            GuardedSlot(this, &TfrmOption::RzButtonCreateFileClick));
    connect(ui->KeepOnDriveBox, &QCheckBox::toggled, this, &TfrmOption::KeepOnDriveToggled);
}

void TfrmOption::SetDrives(const QStringList& drives) {
    ui->RzComboBoxDrive->clear();
    ui->RzComboBoxDrive->addItems(drives);
}

void TfrmOption::SetSettings(const TOptionSettings& settings) {
    // MatchFixedString compares without letter case; no match leaves nothing selected.
    ui->RzComboBoxDrive->setCurrentIndex(
        ui->RzComboBoxDrive->findText(settings.RemoveDrive, Qt::MatchFixedString));
    RunAtStartChosen = settings.RunAtStart;
    {
        const QSignalBlocker quiet(ui->KeepOnDriveBox);
        ui->KeepOnDriveBox->setChecked(settings.KeepOnDrive);
    }
    ShowRunAtStart(settings.KeepOnDrive);
    ui->RzCheckBox2->setChecked(settings.StartInTray);
    HotKeyField->SetKeys(settings.HotKey);
    ui->LanguageBox->setCurrentIndex(settings.Language == TInterfaceLanguage::English ? 1 : 0);
}

TOptionSettings TfrmOption::GetSettings() const {
    TOptionSettings settings;
    settings.RemoveDrive = ui->RzComboBoxDrive->currentText();
    settings.RunAtStart = ui->RzCheckBox1->isChecked();
    settings.KeepOnDrive = ui->KeepOnDriveBox->isChecked();
    settings.StartInTray = ui->RzCheckBox2->isChecked();
    settings.HotKey = HotKeyField->Keys();
    settings.Language = ui->LanguageBox->currentIndex() == 1 ? TInterfaceLanguage::English
                                                             : TInterfaceLanguage::Chinese;
    return settings;
}

// The caption always names the program's own drive, whatever the drive list shows.
void TfrmOption::SetProgram(const QString& exePath, const QString& drive) {
    ExePath = exePath;
    ExeDrive = drive;
    QString shownDrive = ShownPath(drive);
    ui->RzButtonCreateFile->setText(
        tr("在驱动器%1生成autorun.inf文件").arg(shownDrive.replace('&', QStringLiteral("&&"))));
}

// Windows runs the program when the system starts; elsewhere it starts at the user's login.
void TfrmOption::SetRunAtStartMoment(Platform::StartMoment moment) {
    if (moment == Platform::StartMoment::Login)
        ui->RzCheckBox1->setText(tr("登录时运行"));
}

void TfrmOption::KeepOnDriveToggled(bool onDrive) {
    if (onDrive)
        RunAtStartChosen = ui->RzCheckBox1->isChecked();
    ShowRunAtStart(onDrive);
}

void TfrmOption::ShowRunAtStart(bool settingsOnDrive) {
    ui->RzCheckBox1->setChecked(!settingsOnDrive && RunAtStartChosen);
    ui->RzCheckBox1->setEnabled(!settingsOnDrive);
    ui->RzCheckBox1->setToolTip(
        settingsOnDrive ? tr("设置保存在驱动器上时不可用：随系统启动需要在本机写入") : QString());
}

void TfrmOption::SetHotKeySupported(bool supported) {
    HotKeyField->SetSupported(supported);
}

// A hotkey that would take a key from everyone's typing is refused; the dialog stays open.
void TfrmOption::RzDialogButtons1ClickOk() {
    const QString keys = HotKeyField->Keys();
    const std::variant<hotkeytext::HotKey, HotKeyOutcome> request =
        hotkeytext::requestedHotKey(keys.toStdString());
    const HotKeyOutcome* refusal = std::get_if<HotKeyOutcome>(&request);
    if (refusal && *refusal == HotKeyOutcome::Unusable) {
        MessageDlg(tr("%1不能用作全局热键：字母、数字、符号和空格键须与Ctrl、Alt或Meta键同按。")
                       .arg(ShownHotKey(keys)),
                   mtWarning, mbOK);
        return;
    }
    accept();
}

void TfrmOption::RzButtonCreateFileClick() {
    const TAutorunTarget target = AutorunTargetFor(ExePath, ExeDrive);
    WriteTextFile(target.FileName, AutorunText(target.RelativePath).toLocal8Bit());
    MessageDlg(tr("文件autorun.inf在根目录创建"), mtInformation, mbOK);
}
