#pragma once

#include "InterfaceLanguage.h"
#include "Platform.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

namespace Ui {
class OptionsDialog;
}
class HotKeyField;

// Where autorun.inf goes for an executable, and the path it names there.
struct AutorunTarget {
    QString fileName;     // the drive part, a separator and "autorun.inf"
    QString relativePath; // the executable's path without its drive part and the separator
};

// `drive` is the drive part of `exePath` (E: for E:\Apps\kelda.exe, a mount point on POSIX).
AutorunTarget autorunTargetFor(const QString& exePath, const QString& drive);
// The four lines of autorun.inf, each ended by CR LF.
QString autorunText(const QString& relativePath);

// The settings the options dialog shows and gives back.
struct OptionSettings {
    QString removeDrive; // the drive behind %removedrive%; empty when none is selected
    bool runAtStart = false;
    bool startInTray = false;
    QString hotKey; // the global hotkey in Qt's portable text; empty when off
    InterfaceLanguage language = InterfaceLanguage::Chinese; // from the next start
    bool keepOnDrive = false; // the settings in data/kelda.ini, nothing on the computer
};

// The options dialog: run at start, start in the tray, the drive behind %removedrive%, and
// autorun.inf on the program's own drive. The code that opened it stores the settings.
class OptionsDialog : public QDialog {
    Q_OBJECT

public:
    explicit OptionsDialog(QWidget* parent = nullptr);
    ~OptionsDialog() override;

    // The drives to choose from, in the system's order; call before setSettings.
    void setDrives(const QStringList& drives);
    // Selects the drive equal to removeDrive, letter case ignored (none when there is no
    // such drive), and ticks the check boxes.
    void setSettings(const OptionSettings& settings);
    OptionSettings settings() const;
    // The running program and its drive: the autorun button writes autorun.inf there.
    void setProgram(const QString& exePath, const QString& drive);
    // Whether this desktop lets the program take a global hotkey.
    void setHotKeySupported(bool supported);
    // Names the moment run-at-start starts the program in its check box's caption.
    void setRunAtStartMoment(Platform::StartMoment moment);

    void onOkClicked();
    void writeAutorun();

private:
    void connectEvents();
    // Run at start writes to the computer, so it is off and disabled while the settings are
    // kept on the drive; unticking that box gives back the state it had.
    void onKeepOnDriveToggled(bool onDrive);
    void showRunAtStart(bool settingsOnDrive);

    std::unique_ptr<Ui::OptionsDialog> m_ui;
    HotKeyField* m_hotKeyField;
    QString m_exePath;
    QString m_exeDrive;
    bool runAtStartChosen = false; // the run-at-start box's state while it is enabled
};
