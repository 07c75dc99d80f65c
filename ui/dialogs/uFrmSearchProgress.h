#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>

class TBackgroundSearch;

namespace Ui {
class TfrmSearchProgress;
}

// Shown while the batch search walks the folders: the folder being read, the number of finds
// so far, and "取消". It runs the walk and lets the window go on repainting meanwhile.
class TfrmSearchProgress : public QDialog {
    Q_OBJECT

public:
    TfrmSearchProgress(TBackgroundSearch& search, QWidget* parent = nullptr);
    ~TfrmSearchProgress() override;

    // Starts the walk and waits for its end, showing the dialog once the walk takes longer
    // than a moment. False when the user cancelled (Cancel, Esc or the close box).
    bool RunUntilDone();

    // Event handlers.
    void ProgressTimerTimer();
    void RzDialogButtons1ClickCancel();

private:
    void ShowIfStillRunning();

    std::unique_ptr<Ui::TfrmSearchProgress> ui;
    TBackgroundSearch& m_search;
    QTimer m_progressTimer;
};
