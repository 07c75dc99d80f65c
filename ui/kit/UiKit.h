#pragma once

#include "InterfaceLanguage.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

class QDialogButtonBox;
class QWidget;

// The one place where KELDA shows message boxes, modal dialogs and pickers, and where
// errors become the standard error display. Tests answer them through the hooks below.

// A typed message box: QMessageBox::Question with Yes and No, the others with OK. Returns the
// modal result of the pressed button.
int showMessage(const QString& text, QMessageBox::Icon type, QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton defaultAnswer = QMessageBox::Yes);
// Every box KELDA shows: its text is plain text, whatever it holds.
std::unique_ptr<QMessageBox> messageBox(QMessageBox::Icon icon, const QString& caption,
                                        const QString& text, QMessageBox::StandardButtons buttons);
// The question box that showMessage shows for QMessageBox::Yes | QMessageBox::No.
std::unique_ptr<QMessageBox> questionBox(const QString& text, QMessageBox::Icon type,
                                         QMessageBox::StandardButton defaultAnswer);
// A plain message box with the application's title as caption and one OK button.
void showPlainMessage(const QString& text);

// A tooltip that shows `text` as it is: a tooltip takes anything that looks like markup as
// markup, and names and paths come from the list or the disk.
QString plainToolTip(const QString& text);

// The text of the standard error display: a full stop is appended when the last
// character's code is above 46.
QString errorDisplayText(const QString& message);
// The standard error display: title "KELDA", error icon, OK.
void showStandardError(const QString& message);

// Runs `handler`; an exception leaving it is shown by the standard error display.
void guarded(const std::function<void()>& handler);
// Shows, instead of the standard error display, a table file found damaged while the program
// runs (it may offer a restore). An empty handler gives the standard error display again.
void setStoreDamageHandler(const std::function<void(const QString&)>& handler);

// A slot for a widget's signal that runs `owner`'s handler inside Guarded.
template <typename Owner> auto guardedSlot(Owner* owner, void (Owner::*handler)()) {
    return [owner, handler] { guarded([owner, handler] { (owner->*handler)(); }); };
}

// The captions of the OK and Cancel buttons, "确定" and "取消".
QString okCaption();
QString cancelCaption();

// Sets up a dialog's button bar: the two captions (OK's is "确定" unless given), OK as the
// default button (Enter), OK running `okHandler` (which accepts once its checks pass), Cancel
// and Esc rejecting.
void setUpButtonBar(QDialog* dialog, QDialogButtonBox* bar, const QString& okText,
                    const std::function<void()>& okHandler);
template <typename Dialog>
void setUpButtonBar(Dialog* dialog, QDialogButtonBox* bar, void (Dialog::*okHandler)(),
                    const QString& okText = QString()) {
    setUpButtonBar(static_cast<QDialog*>(dialog), bar, okText, guardedSlot(dialog, okHandler));
}

// Shows a dialog modally and returns its result (QDialog::Accepted -> QDialog::Accepted, else
// QDialog::Rejected).
int execModal(QDialog& dialog);

// File and folder pickers; empty when the user cancels. The path comes with the system's own
// separators.
QString pickOpenFile(QWidget* parent, const QString& filter, const QString& preset);
QString pickFolder(QWidget* parent);
// Picks a program, starting at `preset` (a folder or a file): on a system whose programs carry
// an execute permission the first choice shows only those, elsewhere *.exe, *.com and *.bat.
QString pickProgramFile(QWidget* parent, const QString& preset);
// Asks where to write a file, offering `preset` as its name; asks before replacing one.
QString pickSaveFile(QWidget* parent, const QString& filter, const QString& preset);

// Whether a notification area runs that can hold the tray icon.
bool systemTrayAvailable();

// Sets the program's font, 宋体 at 12 pixels, for every window; in English a sans face comes
// first, with 宋体 behind it for Chinese names.
void applyApplicationFont(InterfaceLanguage language = InterfaceLanguage::Chinese);
// Sets the program's style: the platform's, with room for the font's underscores.
void applyApplicationStyle();

// The application object: title "KELDA", the program's font; its notify() is the last-resort net
// for exceptions.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Test hooks. Every box is recorded; boxes with one OK button answer OK by themselves.
// Questions, dialogs and pickers consume queued answers in order; one that appears with
// nothing queued fails the running test (it throws past every guard instead of waiting
// for a user).
namespace UiTestHooks {
struct ShownMessage {
    QString text;
    int type; // QMessageBox::Icon, or -1 for a plain message box, -2 for the error display
    int enterAnswer =
        QMessageBox::Ok; // what Enter answers: QMessageBox::Yes or QMessageBox::No for a question
};
void enable();
void reset();
void queueAnswer(int modalResult);
// Called with the real dialog when it would be shown; returns the modal result.
void queueDialog(const std::function<int(QDialog&)>& fill);
void queueOpenFile(const QString& path);
// The filter and the starting place of the last file picker shown.
struct PickerRequest {
    QString filter;
    QString preset;
};
PickerRequest lastOpenFileRequest();
void queueFolder(const QString& path);
void queueSaveFile(const QString& path);
// Decides whether a notification area exists (offscreen there is none) until reset().
void setSystemTrayAvailable(bool available);
const QList<ShownMessage>& shownMessages();
int pendingCount();
} // namespace UiTestHooks
