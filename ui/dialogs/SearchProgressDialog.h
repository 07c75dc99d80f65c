#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>

class BackgroundSearch;

namespace Ui {
class SearchProgressDialog;
}

// Shown while the batch search walks the folders: the folder being read, the number of finds
// so far, and "取消". It runs the walk and lets the window go on repainting meanwhile.
class SearchProgressDialog : public QDialog {
    Q_OBJECT

public:
    SearchProgressDialog(BackgroundSearch& search, QWidget* parent = nullptr);
    ~SearchProgressDialog() override;

    // Starts the walk and waits for its end, showing the dialog once the walk takes longer
    // than a moment. False when the user cancelled (Cancel, Esc or the close box).
    bool runUntilDone();

    // Event handlers.
    void showProgress();
    void onCancelClicked();

private:
    void showIfStillRunning();

    std::unique_ptr<Ui::SearchProgressDialog> m_ui;
    BackgroundSearch& m_search;
    QTimer m_progressTimer;
};
