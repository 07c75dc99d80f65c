#pragma once

#include "uShortCut.h"

#include <QDialog>
#include <QStringList>

namespace Ui {
class TfrmShortCut;
}

// The shortcut editor: creates a new shortcut or edits a stored one. It only collects and
// checks the fields; the code that opened it gives it the categories and the drive, and
// decides what is stored.
class TfrmShortCut : public QDialog {
    Q_OBJECT

public:
    static constexpr int ModeNew = 0;
    static constexpr int ModeEdit = 1;

    explicit TfrmShortCut(QWidget* parent = nullptr);
    ~TfrmShortCut() override;

    // The categories to choose from, in the store's order; call before SelectGroup or SetShortCut.
    void SetGroups(const QStringList& names);
    // The drive that %removedrive% stands for, which the replace button offers to replace.
    void SetRemoveDrive(const QString& drive);
    // Call once, before the dialog is shown.
    void SetMode(int mode);
    // Selects the category called `name` (letter case ignored), else the first one.
    void SelectGroup(const QString& name);
    void SetShortCut(const TQShortCut& record);
    TQShortCut GetShortCut() const;
    void UpdateReplaceButton();

    // Event handlers.
    void RzEditFileChange();
    void RzButton1Click();
    void RzButton2Click();
    void RzDialogButtons1ClickOk();

private:
    void ConnectEvents();
    int FindGroup(const QString& name) const;
    QString ValidationFailure() const;
    // The drive that %removedrive% stands for when `path` lies on it; empty otherwise.
    QString RemoveDriveOf(const QString& path) const;

    Ui::TfrmShortCut* ui;
    int Mode = ModeNew;
    QString RemoveDrive;
};
