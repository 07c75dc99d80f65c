/*
 * Presses the OK or Cancel button of a dialog's button bar as a user would, and maps the dialog's
 * result to Accepted or Rejected.
 */
#include "DialogDriver.h"

#include "UiKit.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace {

int press(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    widget<QDialogButtonBox>(dialog, "buttonBar")->button(which)->click();
    return dialog.result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

} // namespace

int pressOk(QDialog& dialog) {
    return press(dialog, QDialogButtonBox::Ok);
}

int pressCancel(QDialog& dialog) {
    return press(dialog, QDialogButtonBox::Cancel);
}
