#include "OptionsDialog.h"

#include "HotKeyField.h"
#include "HotKeySetting.h"
#include "HotKeyText.h"
#include "KeldaError.h"
#include "PathText.h"
#include "Platform.h"
#include "UiKit.h"
#include "ui_OptionsDialog.h"

#include <QPushButton>
#include <QSignalBlocker>

#include <variant>

namespace {

bool isSeparator(QChar c) {
    return c == '\\' || c == '/';
}

// Replaces the file by a new one renamed into place, so a link of that name is replaced, not
// written through; anything else of that name (a folder, a FIFO) is left alone and reported. A
// failure names the path and the system's reason.
void writeTextFile(const QString& path, const QByteArray& content) {
    const FileReplacement result =
        platform().replaceRegularFile(path.toStdString(), content.toStdString());
    if (result.outcome == FileReplacement::NotARegularFile)
        throw KeldaError(OptionsDialog::tr("%1 不是普通文件（可能是文件夹、管道或设备），"
                                           "没有写入autorun.inf。请先检查并移走它")
                             .arg(path));
    if (result.outcome == FileReplacement::Failed)
        throw KeldaError(OptionsDialog::tr("无法写入文件 %1（%2）。请确认驱动器没有写保护，"
                                           "并且有足够的空间")
                             .arg(path, QString::fromStdString(result.reason)));
}

} // namespace

AutorunTarget autorunTargetFor(const QString& exePath, const QString& drive) {
    QString rest = exePath.mid(drive.size());
    // The separator after the drive is the one the executable's own path uses; a drive
    // that already ends in one (the POSIX root "/") needs none.
    QString separator = QStringLiteral("\\");
    if (!rest.isEmpty() && isSeparator(rest.front())) {
        separator = rest.front();
        rest.remove(0, 1);
    } else if (!drive.isEmpty() && isSeparator(drive.back())) {
        separator.clear();
    }
    return {drive + separator + QStringLiteral("autorun.inf"), rest};
}

QString autorunText(const QString& relativePath) {
    const QString lineEnd = QStringLiteral("\r\n");
    return QStringLiteral("[autorun]") + lineEnd + QStringLiteral("OPEN=") + relativePath +
           lineEnd + QStringLiteral("ICON=") + relativePath + lineEnd +
           QStringLiteral("ACTION = Usb-Menu") + lineEnd;
}

OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent), m_ui(new Ui::OptionsDialog) {
    m_ui->setupUi(this);
    m_hotKeyField = new HotKeyField(this);
    m_ui->verticalLayout->insertWidget(m_ui->verticalLayout->indexOf(m_ui->buttonBar),
                                       m_hotKeyField);
    connectEvents();
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::connectEvents() {
    setUpButtonBar(this, m_ui->buttonBar, &OptionsDialog::onOkClicked);
    connect(m_ui->writeAutorunButton, &QPushButton::clicked, this,
            guardedSlot(this, &OptionsDialog::writeAutorun));
    connect(m_ui->keepOnDriveBox, &QCheckBox::toggled, this, &OptionsDialog::onKeepOnDriveToggled);
}

void OptionsDialog::setDrives(const QStringList& drives) {
    m_ui->driveBox->clear();
    m_ui->driveBox->addItems(drives);
}

void OptionsDialog::setSettings(const OptionSettings& settings) {
    // MatchFixedString compares without letter case; no match leaves nothing selected.
    m_ui->driveBox->setCurrentIndex(
        m_ui->driveBox->findText(settings.removeDrive, Qt::MatchFixedString));
    runAtStartChosen = settings.runAtStart;
    {
        const QSignalBlocker quiet(m_ui->keepOnDriveBox);
        m_ui->keepOnDriveBox->setChecked(settings.keepOnDrive);
    }
    showRunAtStart(settings.keepOnDrive);
    m_ui->startInTrayBox->setChecked(settings.startInTray);
    m_hotKeyField->setKeys(settings.hotKey);
    m_ui->languageBox->setCurrentIndex(settings.language == InterfaceLanguage::English ? 1 : 0);
}

OptionSettings OptionsDialog::settings() const {
    OptionSettings settings;
    settings.removeDrive = m_ui->driveBox->currentText();
    settings.runAtStart = m_ui->runAtStartBox->isChecked();
    settings.keepOnDrive = m_ui->keepOnDriveBox->isChecked();
    settings.startInTray = m_ui->startInTrayBox->isChecked();
    settings.hotKey = m_hotKeyField->keys();
    settings.language = m_ui->languageBox->currentIndex() == 1 ? InterfaceLanguage::English
                                                               : InterfaceLanguage::Chinese;
    return settings;
}

// The caption always names the program's own drive, whatever the drive list shows.
void OptionsDialog::setProgram(const QString& exePath, const QString& drive) {
    m_exePath = exePath;
    m_exeDrive = drive;
    QString shownDrive = shownPath(drive);
    m_ui->writeAutorunButton->setText(
        tr("在驱动器%1生成autorun.inf文件").arg(shownDrive.replace('&', QStringLiteral("&&"))));
}

// Windows runs the program when the system starts; elsewhere it starts at the user's login.
void OptionsDialog::setRunAtStartMoment(Platform::StartMoment moment) {
    if (moment == Platform::StartMoment::Login)
        m_ui->runAtStartBox->setText(tr("登录时运行"));
}

void OptionsDialog::onKeepOnDriveToggled(bool onDrive) {
    if (onDrive)
        runAtStartChosen = m_ui->runAtStartBox->isChecked();
    showRunAtStart(onDrive);
}

void OptionsDialog::showRunAtStart(bool settingsOnDrive) {
    m_ui->runAtStartBox->setChecked(!settingsOnDrive && runAtStartChosen);
    m_ui->runAtStartBox->setEnabled(!settingsOnDrive);
    m_ui->runAtStartBox->setToolTip(
        settingsOnDrive ? tr("设置保存在驱动器上时不可用：随系统启动需要在本机写入") : QString());
}

void OptionsDialog::setHotKeySupported(bool supported) {
    m_hotKeyField->setSupported(supported);
}

// A hotkey that would take a key from everyone's typing is refused; the dialog stays open.
void OptionsDialog::onOkClicked() {
    const QString keys = m_hotKeyField->keys();
    const std::variant<hotkeytext::HotKey, HotKeyOutcome> request =
        hotkeytext::requestedHotKey(keys.toStdString());
    const HotKeyOutcome* refusal = std::get_if<HotKeyOutcome>(&request);
    if (refusal && *refusal == HotKeyOutcome::Unusable) {
        showMessage(tr("%1不能用作全局热键：字母、数字、符号和空格键须与Ctrl、Alt或Meta键同按。")
                        .arg(shownHotKey(keys)),
                    QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    accept();
}

void OptionsDialog::writeAutorun() {
    const AutorunTarget target = autorunTargetFor(m_exePath, m_exeDrive);
    writeTextFile(target.fileName, autorunText(target.relativePath).toLocal8Bit());
    showMessage(tr("文件autorun.inf在根目录创建"), QMessageBox::Information, QMessageBox::Ok);
}
