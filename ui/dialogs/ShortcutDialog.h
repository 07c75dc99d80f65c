#pragma once

#include "Shortcut.h"

#include <QDialog>
#include <QStringList>

namespace Ui {
class ShortcutDialog;
}

// The shortcut editor: creates a new shortcut or edits a stored one. It only collects and
// checks the fields; the code that opened it gives it the categories and the drive, and
// decides what is stored.
class ShortcutDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int ModeNew = 0;
    static constexpr int ModeEdit = 1;

    explicit ShortcutDialog(QWidget* parent = nullptr);
    ~ShortcutDialog() override;

    // The categories to choose from, in the store's order; call before selectCategory or
    // setShortcut.
    void setCategories(const QStringList& names);
    // The drive that %removedrive% stands for, which the replace button offers to replace.
    void setRemoveDrive(const QString& drive);
    // Call once, before the dialog is shown.
    void setMode(int mode);
    // Selects the category called `name` (letter case ignored), else the first one.
    void selectCategory(const QString& name);
    void setShortcut(const Shortcut& record);
    Shortcut shortcut() const;
    void updateReplaceButton();

    // Event handlers.
    void onProgramEdited();
    void browseProgram();
    void replaceDriveWithVariable();
    void onOkClicked();

private:
    void connectEvents();
    int findCategory(const QString& name) const;
    QString validationFailure() const;
    // The drive that %removedrive% stands for when `path` lies on it; empty otherwise.
    QString removeDriveOf(const QString& path) const;

    Ui::ShortcutDialog* m_ui;
    int m_mode = ModeNew;
    QString m_removeDrive;
};
