/*
 * Runs a BackgroundSearch inside a local event loop and reports its progress in a modal dialog.
 * runUntilDone sets the loop to quit on the search's Finished signal or on the dialog's rejection.
 * It then starts a repeating timer that refreshes the labels and starts the search. The dialog
 * itself appears only if the search is still running after a short delay. Cancel, Esc and the
 * close box all end in the search's cancel, and once the loop returns the result is read from
 * wasCancelled.
 */
#include "SearchProgressDialog.h"

#include "BackgroundSearch.h"
#include "PathText.h"
#include "UiKit.h"

#include "ui_SearchProgressDialog.h"

#include <QEventLoop>
#include <QPushButton>

namespace {

// A quick walk ends before the dialog would only flash up.
const int ShowDelayMs = 400;

} // namespace

SearchProgressDialog::SearchProgressDialog(BackgroundSearch& search, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::SearchProgressDialog), m_search(search) {
    m_ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    m_ui->buttonBar->button(QDialogButtonBox::Cancel)->setText(cancelCaption());
    connect(m_ui->buttonBar, &QDialogButtonBox::rejected, this,
            guardedSlot(this, &SearchProgressDialog::onCancelClicked));
    connect(&m_progressTimer, &QTimer::timeout, this,
            guardedSlot(this, &SearchProgressDialog::showProgress));
    // Esc and the close box cancel as the button does.
    connect(this, &QDialog::rejected, this, [this] { m_search.cancel(); });
}

SearchProgressDialog::~SearchProgressDialog() = default;

bool SearchProgressDialog::runUntilDone() {
    QEventLoop loop;
    connect(&m_search, &BackgroundSearch::Finished, &loop, &QEventLoop::quit);
    connect(this, &QDialog::rejected, &loop, &QEventLoop::quit);
    QTimer::singleShot(ShowDelayMs, this, [this] { showIfStillRunning(); });
    m_progressTimer.start(SearchProgressIntervalMs);
    m_search.start();
    // The nested loop keeps events flowing, so the progress timer, the delayed show and repaints
    // all run while the walk goes on.
    loop.exec();
    m_progressTimer.stop();
    hide();
    return !m_search.wasCancelled();
}

void SearchProgressDialog::showIfStillRunning() {
    // A search that has already ended or been cancelled when the delay runs out never shows the
    // dialog.
    if (m_search.isRunning() && !m_search.wasCancelled()) {
        showProgress();
        show();
    }
}

void SearchProgressDialog::showProgress() {
    const QString folder = tr("正在读取：%1").arg(m_search.progress().currentFolder());
    // Eliding in the middle keeps both ends of the path visible within the label's current width;
    // the tooltip carries the whole path.
    m_ui->folderLabel->setText(m_ui->folderLabel->fontMetrics().elidedText(
        folder, Qt::ElideMiddle, m_ui->folderLabel->width()));
    m_ui->folderLabel->setToolTip(plainToolTip(shownPath(m_search.progress().currentFolder())));
    m_ui->countLabel->setText(tr("已找到%1个文件").arg(m_search.progress().findCount()));
}

void SearchProgressDialog::onCancelClicked() {
    m_search.cancel();
    reject();
}
