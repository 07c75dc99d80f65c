#pragma once

#include "Backups.h"

#include <QDialog>
#include <QList>

namespace Ui {
class RestoreDialog;
}

// Lists the rolling backups, newest first, with the number of categories and shortcuts of
// each, and gives back the one the user chose; the code that opened it restores it.
class RestoreDialog : public QDialog {
    Q_OBJECT

public:
    explicit RestoreDialog(QWidget* parent = nullptr);
    ~RestoreDialog() override;

    // The newest comes first and is selected.
    void setBackups(const QList<Backup>& backups);
    Backup selectedBackup() const;

    // Event handlers.
    void onOkClicked();

private:
    Ui::RestoreDialog* m_ui;
    QList<Backup> m_backups;
};
