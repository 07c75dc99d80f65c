/*
 * Runs a folder walk inside a local event loop and shows a modal progress dialog only when the
 * walk outlasts a short delay. RunUntilDone starts the walk and waits for its Finished signal or
 * the dialog's rejection. Meanwhile a repeating timer copies the shared search's current folder
 * and find count into the labels. Each way the user can leave cancels the search first.
 */
#include "uFrmSearchProgress.h"

#include "uBackgroundSearch.h"
#include "uCommon.h"
#include "uUiKit.h"

#include "ui_uFrmSearchProgress.h"

#include <QEventLoop>
#include <QPushButton>

namespace {

// A quick walk ends before the dialog would only flash up.
const int ShowDelayMs = 400;

} // namespace

TfrmSearchProgress::TfrmSearchProgress(TBackgroundSearch& search, QWidget* parent)
    : QDialog(parent), ui(new Ui::TfrmSearchProgress), m_search(search) {
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    ui->RzDialogButtons1->button(QDialogButtonBox::Cancel)->setText(CancelCaption());
    connect(ui->RzDialogButtons1, &QDialogButtonBox::rejected, this,
            GuardedSlot(this, &TfrmSearchProgress::RzDialogButtons1ClickCancel));
    connect(&m_progressTimer, &QTimer::timeout, this,
            GuardedSlot(this, &TfrmSearchProgress::ProgressTimerTimer));
    // Esc and the close box cancel as the button does.
    connect(this, &QDialog::rejected, this, [this] { m_search.Cancel(); });
}

TfrmSearchProgress::~TfrmSearchProgress() = default;

bool TfrmSearchProgress::RunUntilDone() {
    QEventLoop loop;
    connect(&m_search, &TBackgroundSearch::Finished, &loop, &QEventLoop::quit);
    connect(this, &QDialog::rejected, &loop, &QEventLoop::quit);
    // Shown only if the walk is still going after the delay, so a quick walk ends without the
    // dialog ever appearing.
    QTimer::singleShot(ShowDelayMs, this, [this] { ShowIfStillRunning(); });
    m_progressTimer.start(SearchProgressIntervalMs);
    m_search.Start();
    loop.exec();
    m_progressTimer.stop();
    hide();
    return !m_search.WasCancelled();
}

void TfrmSearchProgress::ShowIfStillRunning() {
    if (m_search.IsRunning() && !m_search.WasCancelled()) {
        // The labels are filled before show, so the dialog never appears empty while it waits for
        // the next tick.
        ProgressTimerTimer();
        show();
    }
}

void TfrmSearchProgress::ProgressTimerTimer() {
    const QString folder = tr("正在读取：%1").arg(m_search.Progress().CurrentFolder());
    // The folder is elided in the middle to fit the label's width, while the tooltip carries the
    // full path.
    ui->RzLabelFolder->setText(ui->RzLabelFolder->fontMetrics().elidedText(
        folder, Qt::ElideMiddle, ui->RzLabelFolder->width()));
    ui->RzLabelFolder->setToolTip(PlainToolTip(ShownPath(m_search.Progress().CurrentFolder())));
    ui->RzLabelCount->setText(tr("已找到%1个文件").arg(m_search.Progress().FindCount()));
}

void TfrmSearchProgress::RzDialogButtons1ClickCancel() {
    m_search.Cancel();
    reject();
}
