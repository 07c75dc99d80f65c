#pragma once

#include "Shortcut.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <functional>

namespace Ui {
class CategoryDialog;
}

// The new-category dialog: a name and one of the category pictures. It refuses a missing
// name and a name already taken; the code that opened it stores what it gives back.
class CategoryDialog : public QDialog {
    Q_OBJECT

public:
    // Qt shows a dialog centred over its parent: pass the window that opens it.
    explicit CategoryDialog(QWidget* parent = nullptr);
    ~CategoryDialog() override;

    // The category pictures to choose from, captioned with their indexes.
    void setPictures(const QList<QIcon>& pictures);
    // Tells whether a category of that name exists already; asked when OK is pressed.
    void setCategoryExists(const std::function<bool(const QString&)>& groupExists);
    // Edits a stored category: its name and picture preset, OK says "确定", and only another
    // category's name counts as taken. The picture list has the focus when `choosePicture`.
    void setEditCategory(const Category& group, bool choosePicture);
    // The typed name and the chosen picture (0 when none is chosen).
    Category category() const;

    // Event handlers.
    void onNameEdited();
    void onOkClicked();

private:
    void connectEvents();
    int selectedImageIndex() const;

    Ui::CategoryDialog* m_ui;
    std::function<bool(const QString&)> m_categoryExists;
    // The name of the category being edited; empty for a new one.
    QString m_originalName;
    // Tells a name the user typed from the prompt text the edit starts with.
    bool m_edited = false;
};
