#pragma once

#include "Platform.h"
#include "uLanguage.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

namespace Ui {
class TfrmOption;
}
class THotKeyField;

// Where autorun.inf goes for an executable, and the path it names there.
struct TAutorunTarget {
    QString FileName;     // the drive part, a separator and "autorun.inf"
    QString RelativePath; // the executable's path without its drive part and the separator
};

// `drive` is the drive part of `exePath` (E: for E:\Apps\kelda.exe, a mount point on POSIX).
TAutorunTarget AutorunTargetFor(const QString& exePath, const QString& drive);
// The four lines of autorun.inf, each ended by CR LF.
QString AutorunText(const QString& relativePath);

// The settings the options dialog shows and gives back.
struct TOptionSettings {
    QString RemoveDrive; // the drive behind %removedrive%; empty when none is selected
    bool RunAtStart = false;
    bool StartInTray = false;
    QString HotKey; // the global hotkey in Qt's portable text; empty when off
    TInterfaceLanguage Language = TInterfaceLanguage::Chinese; // from the next start
    bool KeepOnDrive = false; // the settings in data/kelda.ini, nothing on the computer
};

// The options dialog: run at start, start in the tray, the drive behind %removedrive%, and
// autorun.inf on the program's own drive. The code that opened it stores the settings.
class TfrmOption : public QDialog {
    Q_OBJECT

public:
    explicit TfrmOption(QWidget* parent = nullptr);
    ~TfrmOption() override;

    // The drives to choose from, in the system's order; call before SetSettings.
    void SetDrives(const QStringList& drives);
    // Selects the drive equal to RemoveDrive, letter case ignored (none when there is no
    // such drive), and ticks the check boxes.
    void SetSettings(const TOptionSettings& settings);
    TOptionSettings GetSettings() const;
    // The running program and its drive: the autorun button writes autorun.inf there.
    void SetProgram(const QString& exePath, const QString& drive);
    // Whether this desktop lets the program take a global hotkey.
    void SetHotKeySupported(bool supported);
    // Names the moment run-at-start starts the program in its check box's caption.
    void SetRunAtStartMoment(Platform::StartMoment moment);

    void RzDialogButtons1ClickOk();
    void RzButtonCreateFileClick();

private:
    void ConnectEvents();
    // Run at start writes to the computer, so it is off and disabled while the settings are
    // kept on the drive; unticking that box gives back the state it had.
    void KeepOnDriveToggled(bool onDrive);
    void ShowRunAtStart(bool settingsOnDrive);

    std::unique_ptr<Ui::TfrmOption> ui;
    THotKeyField* HotKeyField;
    QString ExePath;
    QString ExeDrive;
    bool RunAtStartChosen = false; // the run-at-start box's state while it is enabled
};
