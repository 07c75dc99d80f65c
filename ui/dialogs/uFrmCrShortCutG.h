#pragma once

#include "uShortCut.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <functional>

namespace Ui {
class TfrmCrShortCutG;
}

// The new-category dialog: a name and one of the category pictures. It refuses a missing
// name and a name already taken; the code that opened it stores what it gives back.
class TfrmCrShortCutG : public QDialog {
    Q_OBJECT

public:
    // Qt shows a dialog centred over its parent: pass the window that opens it.
    explicit TfrmCrShortCutG(QWidget* parent = nullptr);
    ~TfrmCrShortCutG() override;

    // The category pictures to choose from, captioned with their indexes.
    void SetPictures(const QList<QIcon>& pictures);
    // Tells whether a category of that name exists already; asked when OK is pressed.
    void SetGroupExists(const std::function<bool(const QString&)>& groupExists);
    // Edits a stored category: its name and picture preset, OK says "确定", and only another
    // category's name counts as taken. The picture list has the focus when `choosePicture`.
    void SetEditGroup(const TQShortCutGroup& group, bool choosePicture);
    // The typed name and the chosen picture (0 when none is chosen).
    TQShortCutGroup GetGroup() const;

    // Event handlers.
    void RzEdit1Change();
    void RzDialogButtons1ClickOk();

private:
    void ConnectEvents();
    int SelectedImageIndex() const;

    Ui::TfrmCrShortCutG* ui;
    std::function<bool(const QString&)> GroupExists;
    // The name of the category being edited; empty for a new one.
    QString OriginalName;
    // Tells a name the user typed from the prompt text the edit starts with.
    bool Edited = false;
};
