#pragma once

#include <QDialog>
#include <QWidget>

// The child `name` of `parent`. A missing widget ends the run at once: every later step of
// the test would only fail on a null pointer.
template <typename T> T* widget(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(name);
    if (found == nullptr)
        qFatal("widget %s not found", name);
    return found;
}

// Press the real OK or Cancel button of the dialog's buttonBar. The result is what
// execModal would answer: QDialog::Accepted if the dialog closed accepted, otherwise
// QDialog::Rejected.
int pressOk(QDialog& dialog);
int pressCancel(QDialog& dialog);
