#pragma once

#include "uBackup.h"

#include <QDialog>
#include <QList>

namespace Ui {
class TfrmRestore;
}

// Lists the rolling backups, newest first, with the number of categories and shortcuts of
// each, and gives back the one the user chose; the code that opened it restores it.
class TfrmRestore : public QDialog {
    Q_OBJECT

public:
    explicit TfrmRestore(QWidget* parent = nullptr);
    ~TfrmRestore() override;

    // The newest comes first and is selected.
    void SetBackups(const QList<TBackup>& backups);
    TBackup SelectedBackup() const;

    // Event handlers.
    void RzDialogButtons1ClickOk();

private:
    Ui::TfrmRestore* ui;
    QList<TBackup> m_backups;
};
