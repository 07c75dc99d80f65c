/*
 * Routes the program's message boxes, pickers and modal dialogs through one place that can switch
 * into a test mode. After UiTestHooks::enable, no window opens: messages are recorded in the
 * shared HookState, and each question, dialog or picker takes the next queued answer or throws
 * UnansweredInTest when none is queued. Guarded turns exceptions into error boxes, and
 * TApplication::notify delivers every event under it. The TApplication constructor sets the font
 * and style before any window exists, so every widget made later inherits them.
 */
#include "uUiKit.h"

#include "KeldaError.h"
#include "Platform.h"
#include "uCommon.h"
#include "uDataModule.h"
#include "uTextRoomStyle.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <exception>
#include <optional>

namespace {

// Process-wide test state, reached only through hooks(); each queue is consumed oldest first, one
// entry per box, dialog or picker call.
struct HookState {
    bool enabled = false;
    QQueue<int> answers;
    QQueue<std::function<int(QDialog&)>> dialogs;
    QQueue<QString> openFiles;
    UiTestHooks::PickerRequest openFileRequest;
    QQueue<QString> folders;
    QQueue<QString> saveFiles;
    QList<UiTestHooks::ShownMessage> shown;
    std::optional<bool> systemTray;
};

// The handler Guarded passes a damaged-store message to; it stays empty until
// SetStoreDamageHandler sets one.
std::function<void(const QString&)>& storeDamageHandler() {
    static std::function<void(const QString&)> handler;
    return handler;
}

HookState& hooks() {
    static HookState state;
    return state;
}

// Under test, a box with no queued answer is a fault of the test, not a reason to hang.
class UnansweredInTest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An empty queue throws instead of returning a default, so a test that did not foresee a box fails
// at that box.
template <typename T> T takeQueued(QQueue<T>& queue, const char* what) {
    if (queue.isEmpty())
        throw UnansweredInTest(std::string("unexpected ") + what + " in a test");
    return queue.dequeue();
}

// The type is the TMsgDlgType value, or -1 for a plain box and -2 for a standard error, so tests
// can tell the kinds apart.
int recordOk(const QString& text, int type) {
    hooks().shown.append({text, type});
    return mrOk;
}

int recordAndAnswer(const QString& text, int type, TDefaultAnswer defaultAnswer) {
    // The recorded default is the button the box would have preselected; the value returned is the
    // queued answer, not that default.
    hooks().shown.append({text, type, defaultAnswer == DefaultNo ? mrNo : mrYes});
    return takeQueued(hooks().answers, "message box");
}

QMessageBox::Icon iconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The caption of each typed box, in the interface's language.
QString captionOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QCoreApplication::translate("UiKit", "警告");
    case mtError:
        return QCoreApplication::translate("UiKit", "错误");
    case mtInformation:
        return QCoreApplication::translate("UiKit", "信息");
    case mtConfirmation:
        return QCoreApplication::translate("UiKit", "确认");
    }
    return {};
}

// The desktop's sans face for Latin letters: a common one when installed, else the system's.
QString LatinInterfaceFamily() {
    // The first installed family in this order wins; if none is installed, the system's general
    // font is used.
    for (const char* family :
         {"DejaVu Sans", "Noto Sans", "Liberation Sans", "Cantarell", "FreeSans"})
        if (QFontDatabase::hasFamily(QLatin1String(family)))
            return QLatin1String(family);
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

void showBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    MessageBox(icon, caption, text, QMessageBox::Ok)->exec();
}

} // namespace

// Names and paths in a box come from the list or the disk: shown as they are, never as markup
// (an <img> in a name would make the box read a file of anyone's choosing).
std::unique_ptr<QMessageBox> MessageBox(QMessageBox::Icon icon, const QString& caption,
                                        const QString& text, QMessageBox::StandardButtons buttons) {
    // The constructor gets empty text, and the text is set only after the format is fixed as
    // plain, so it is never auto-detected as rich text.
    auto box = std::make_unique<QMessageBox>(icon, caption, QString(), buttons);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

std::unique_ptr<QMessageBox> QuestionBox(const QString& text, TMsgDlgType type,
                                         TDefaultAnswer defaultAnswer) {
    auto box = MessageBox(iconOf(type), captionOf(type), text, QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(defaultAnswer == DefaultNo ? QMessageBox::No : QMessageBox::Yes);
    // Esc and closing the box count as No, and MessageDlg maps every result other than Yes to
    // mrNo.
    box->setEscapeButton(QMessageBox::No);
    return box;
}

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
               TDefaultAnswer defaultAnswer) {
    // In test mode only mbYesNo takes a queued answer; every other button set is recorded and
    // answered mrOk.
    if (hooks().enabled)
        return buttons == mbYesNo ? recordAndAnswer(text, type, defaultAnswer)
                                  : recordOk(text, type);
    if (buttons == mbYesNo)
        return QuestionBox(text, type, defaultAnswer)->exec() == QMessageBox::Yes ? mrYes : mrNo;
    showBox(iconOf(type), captionOf(type), text);
    return mrOk;
}

void PlainMessageBox(const QString& text) {
    if (hooks().enabled) {
        recordOk(text, -1);
        return;
    }
    showBox(QMessageBox::NoIcon, QApplication::applicationName(), text);
}

// Text that cannot pass for markup is shown as it is already.
QString PlainToolTip(const QString& text) {
    // Text that Qt might read as markup is escaped and wrapped in a paragraph, so any tags in it
    // show as letters.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QString ErrorDisplayText(const QString& message) {
    // A period is added only when the last character's code is above '.': "Disk full" becomes
    // "Disk full.", while text ending in '.', ')' or a space comes back unchanged, as does empty
    // text.
    if (!message.isEmpty() && message.back().unicode() > '.')
        return message + '.';
    return message;
}

void ShowStandardError(const QString& message) {
    const QString text = ErrorDisplayText(message);
    if (hooks().enabled) {
        recordOk(text, -2);
        return;
    }
    showBox(QMessageBox::Critical, QStringLiteral("KELDA"), text);
}

void Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const TStoreDamaged& error) {
        const QString message = QString::fromUtf8(error.what());
        // The handler itself runs under Guarded, so an error it throws is shown as a box instead
        // of escaping this catch.
        if (storeDamageHandler())
            Guarded([&message] { storeDamageHandler()(message); });
        else
            ShowStandardError(message);
    } catch (const KeldaError& error) {
        ShowStandardError(QString::fromUtf8(error.what()));
    } catch (const UnansweredInTest&) {
        // UnansweredInTest derives from std::runtime_error, so this clause must stay above the
        // std::exception one, which would otherwise swallow it.
        throw; // a test's unanswered box: let the test fail
    } catch (const std::exception& error) {
        // This text is decoded as local 8-bit, while the two program error types above are read as
        // UTF-8.
        ShowStandardError(QString::fromLocal8Bit(error.what()));
    }
}

void SetStoreDamageHandler(const std::function<void(const QString&)>& handler) {
    storeDamageHandler() = handler;
}

QString OkCaption() {
    return QCoreApplication::translate("UiKit", "确定");
}

QString CancelCaption() {
    return QCoreApplication::translate("UiKit", "取消");
}

void SetUpButtonBar(QDialog* dialog, QDialogButtonBox* bar, const QString& okCaption,
                    const std::function<void()>& okHandler) {
    // The bar must already hold Ok and Cancel buttons; an empty caption keeps the standard Ok
    // caption.
    QPushButton* ok = bar->button(QDialogButtonBox::Ok);
    ok->setText(okCaption.isEmpty() ? OkCaption() : okCaption);
    ok->setDefault(true);
    bar->button(QDialogButtonBox::Cancel)->setText(CancelCaption());
    // Ok only calls okHandler: the dialog closes only if the handler accepts it, so the handler
    // can refuse bad input and keep the dialog open.
    QObject::connect(bar, &QDialogButtonBox::accepted, dialog, okHandler);
    QObject::connect(bar, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

int ShowModal(QDialog& dialog) {
    // Under test, the queued function receives the dialog, which is never shown, may fill its
    // fields, and returns the modal result.
    if (hooks().enabled)
        return takeQueued(hooks().dialogs, "dialog")(dialog);
    return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

// Qt's dialogs answer with "/" on every system.
QString PickOpenFile(QWidget* parent, const QString& filter, const QString& preset) {
    if (hooks().enabled) {
        hooks().openFileRequest = {filter, preset};
        return NativePath(takeQueued(hooks().openFiles, "file picker"));
    }
    return NativePath(QFileDialog::getOpenFileName(parent, QString(), preset, filter, nullptr,
                                                   QFileDialog::DontConfirmOverwrite));
}

QString PickProgramFile(QWidget* parent, const QString& preset) {
    // Without execute bits, programs are told apart by extension, so an ordinary open picker with
    // an extension filter does the job.
    if (!platform().filesCarryExecuteBits())
        return PickOpenFile(
            parent, QStringLiteral("*.exe;*.com;*.bat (*.exe *.com *.bat);;*.* (*)"), preset);
    const QString programs = QCoreApplication::translate("UiKit", "可执行文件") + " (*)";
    const QString filter =
        programs + ";;" + QCoreApplication::translate("UiKit", "所有文件") + " (*)";
    // Test mode goes through PickOpenFile so this filter is recorded as the last open-file
    // request.
    if (hooks().enabled)
        return PickOpenFile(parent, filter, preset);
    // Qt's own dialog: a name pattern cannot tell programs apart here, the execute permission can.
    QFileDialog dialog(parent, QString(), preset, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const auto showFor = [&dialog, programs](const QString& chosenFilter) {
        const QDir::Filters entries = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Files;
        // Executable is added only while the programs filter is chosen; the other filter lists
        // every file.
        dialog.setFilter(chosenFilter == programs ? entries | QDir::Executable : entries);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, showFor);
    // filterSelected fires only on a change, so the starting filter's entries are set by hand
    // before the dialog shows.
    showFor(programs);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return NativePath(dialog.selectedFiles().first());
}

QString PickFolder(QWidget* parent) {
    if (hooks().enabled)
        return NativePath(takeQueued(hooks().folders, "folder picker"));
    return NativePath(QFileDialog::getExistingDirectory(parent));
}

QString PickSaveFile(QWidget* parent, const QString& filter, const QString& preset) {
    if (hooks().enabled)
        return takeQueued(hooks().saveFiles, "save file picker");
    return QFileDialog::getSaveFileName(parent, QString(), preset, filter);
}

bool SystemTrayAvailable() {
    return hooks().systemTray.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void ApplyApplicationFont(TInterfaceLanguage language) {
    // The windows are laid out for 宋体 at 12 pixels; elsewhere a CJK font stands in for it.
    // SimSun is the name an English Windows gives it.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                                QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("WenQuanYi Micro Hei")});
    QFont font(QStringLiteral("宋体"));
    // The Song face's Latin letters look typed on a typewriter: English text takes a sans face,
    // with the Song face behind it for the Chinese in names.
    if (language == TInterfaceLanguage::English)
        font.setFamilies({LatinInterfaceFamily(), QStringLiteral("宋体")});
    font.setPixelSize(12);
    QApplication::setFont(font);
}

void ApplyApplicationStyle() {
    // The new style wraps the current one by name; QApplication takes ownership of a style passed
    // to setStyle.
    QApplication::setStyle(new TTextRoomStyle(QApplication::style()->name()));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("KELDA"));
    // The program ends when its main window closes, not when its last visible window does:
    // the window may be hidden in the tray.
    setQuitOnLastWindowClosed(false);
    ApplyApplicationFont();
    ApplyApplicationStyle();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    // Every handler reached through event delivery runs under Guarded, so its exception becomes a
    // box and the event counts as unhandled; UnansweredInTest still propagates out of notify.
    Guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

namespace UiTestHooks {
void enable() {
    hooks().enabled = true;
}
void reset() {
    // Clears every queue, record and tray override but keeps test mode as it was, so tests can
    // reset between cases.
    const bool enabled = hooks().enabled;
    hooks() = HookState();
    hooks().enabled = enabled;
}
void queueAnswer(int modalResult) {
    hooks().answers.enqueue(modalResult);
}
void queueDialog(const std::function<int(QDialog&)>& fill) {
    hooks().dialogs.enqueue(fill);
}
void queueOpenFile(const QString& path) {
    hooks().openFiles.enqueue(path);
}
PickerRequest lastOpenFileRequest() {
    return hooks().openFileRequest;
}
void queueFolder(const QString& path) {
    hooks().folders.enqueue(path);
}
void queueSaveFile(const QString& path) {
    hooks().saveFiles.enqueue(path);
}
void setSystemTrayAvailable(bool available) {
    hooks().systemTray = available;
}
const QList<ShownMessage>& shownMessages() {
    return hooks().shown;
}
int pendingCount() {
    // Counts answers queued but not yet taken, and neither shown messages nor the tray override;
    // zero at a test's end means every expected box appeared.
    return hooks().answers.size() + hooks().dialogs.size() + hooks().openFiles.size() +
           hooks().folders.size() + hooks().saveFiles.size();
}
} // namespace UiTestHooks
