#include "UiKit.h"

#include "KeldaError.h"
#include "PathText.h"
#include "Platform.h"
#include "ShortcutStore.h"
#include "TextRoomStyle.h"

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

template <typename T> T takeQueued(QQueue<T>& queue, const char* what) {
    if (queue.isEmpty())
        throw UnansweredInTest(std::string("unexpected ") + what + " in a test");
    return queue.dequeue();
}

// The most characters of one line of a box: a name or path of thousands of characters would
// make the box taller and wider than any screen.
constexpr int MaxShownBoxLineLength = 2 * MaxShownPathLength;

// Each line of a box's text keeps its ends; the middle of a longer line gives way to "…".
QString shownBoxText(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = shownMiddle(line, MaxShownBoxLineLength);
    return lines.join(QLatin1Char('\n'));
}

int recordOk(const QString& text, int type) {
    hooks().shown.append({text, type});
    return QMessageBox::Ok;
}

int recordAndAnswer(const QString& text, int type, QMessageBox::StandardButton defaultAnswer) {
    hooks().shown.append(
        {text, type, defaultAnswer == QMessageBox::No ? QMessageBox::No : QMessageBox::Yes});
    return takeQueued(hooks().answers, "message box");
}

// The caption of each typed box, in the interface's language.
QString captionOf(QMessageBox::Icon type) {
    switch (type) {
    case QMessageBox::Warning:
        return QCoreApplication::translate("UiKit", "警告");
    case QMessageBox::Critical:
        return QCoreApplication::translate("UiKit", "错误");
    case QMessageBox::Information:
        return QCoreApplication::translate("UiKit", "信息");
    case QMessageBox::Question:
        return QCoreApplication::translate("UiKit", "确认");
    default:
        break;
    }
    return {};
}

// The desktop's sans face for Latin letters: a common one when installed, else the system's.
QString latinInterfaceFamily() {
    for (const char* family :
         {"DejaVu Sans", "Noto Sans", "Liberation Sans", "Cantarell", "FreeSans"})
        if (QFontDatabase::hasFamily(QLatin1String(family)))
            return QLatin1String(family);
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

void showBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    messageBox(icon, caption, text, QMessageBox::Ok)->exec();
}

} // namespace

// Names and paths in a box come from the list or the disk: shown as they are, never as markup
// (an <img> in a name would make the box read a file of anyone's choosing).
std::unique_ptr<QMessageBox> messageBox(QMessageBox::Icon icon, const QString& caption,
                                        const QString& text, QMessageBox::StandardButtons buttons) {
    auto box = std::make_unique<QMessageBox>(icon, caption, QString(), buttons);
    box->setTextFormat(Qt::PlainText);
    box->setText(shownBoxText(text));
    return box;
}

std::unique_ptr<QMessageBox> questionBox(const QString& text, QMessageBox::Icon type,
                                         QMessageBox::StandardButton defaultAnswer) {
    auto box = messageBox(type, captionOf(type), text, QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(defaultAnswer == QMessageBox::No ? QMessageBox::No : QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

int showMessage(const QString& text, QMessageBox::Icon type, QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton defaultAnswer) {
    if (hooks().enabled)
        return buttons == (QMessageBox::Yes | QMessageBox::No)
                   ? recordAndAnswer(shownBoxText(text), type, defaultAnswer)
                   : recordOk(shownBoxText(text), type);
    if (buttons == (QMessageBox::Yes | QMessageBox::No))
        return questionBox(text, type, defaultAnswer)->exec() == QMessageBox::Yes ? QMessageBox::Yes
                                                                                  : QMessageBox::No;
    showBox(type, captionOf(type), text);
    return QMessageBox::Ok;
}

void showPlainMessage(const QString& text) {
    if (hooks().enabled) {
        recordOk(shownBoxText(text), -1);
        return;
    }
    showBox(QMessageBox::NoIcon, QApplication::applicationName(), text);
}

// Text that cannot pass for markup is shown as it is already.
QString plainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QString errorDisplayText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > '.')
        return message + '.';
    return message;
}

void showStandardError(const QString& message) {
    const QString text = errorDisplayText(message);
    if (hooks().enabled) {
        recordOk(text, -2);
        return;
    }
    showBox(QMessageBox::Critical, QStringLiteral("KELDA"), text);
}

void guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const StoreDamaged& error) {
        const QString message = QString::fromUtf8(error.what());
        if (storeDamageHandler())
            guarded([&message] { storeDamageHandler()(message); });
        else
            showStandardError(message);
    } catch (const KeldaError& error) {
        showStandardError(QString::fromUtf8(error.what()));
    } catch (const UnansweredInTest&) {
        throw; // a test's unanswered box: let the test fail
    } catch (const std::exception& error) {
        showStandardError(QString::fromLocal8Bit(error.what()));
    }
}

void setStoreDamageHandler(const std::function<void(const QString&)>& handler) {
    storeDamageHandler() = handler;
}

QString okCaption() {
    return QCoreApplication::translate("UiKit", "确定");
}

QString cancelCaption() {
    return QCoreApplication::translate("UiKit", "取消");
}

void setUpButtonBar(QDialog* dialog, QDialogButtonBox* bar, const QString& okText,
                    const std::function<void()>& okHandler) {
    QPushButton* ok = bar->button(QDialogButtonBox::Ok);
    ok->setText(okText.isEmpty() ? okCaption() : okText);
    ok->setDefault(true);
    bar->button(QDialogButtonBox::Cancel)->setText(cancelCaption());
    QObject::connect(bar, &QDialogButtonBox::accepted, dialog, okHandler);
    QObject::connect(bar, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

int execModal(QDialog& dialog) {
    if (hooks().enabled)
        return takeQueued(hooks().dialogs, "dialog")(dialog);
    return dialog.exec() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

// Qt's dialogs answer with "/" on every system.
QString pickOpenFile(QWidget* parent, const QString& filter, const QString& preset) {
    if (hooks().enabled) {
        hooks().openFileRequest = {filter, preset};
        return nativePath(takeQueued(hooks().openFiles, "file picker"));
    }
    return nativePath(QFileDialog::getOpenFileName(parent, QString(), preset, filter, nullptr,
                                                   QFileDialog::DontConfirmOverwrite));
}

QString pickProgramFile(QWidget* parent, const QString& preset) {
    if (!platform().filesCarryExecuteBits())
        return pickOpenFile(
            parent, QStringLiteral("*.exe;*.com;*.bat (*.exe *.com *.bat);;*.* (*)"), preset);
    const QString programs = QCoreApplication::translate("UiKit", "可执行文件") + " (*)";
    const QString filter =
        programs + ";;" + QCoreApplication::translate("UiKit", "所有文件") + " (*)";
    if (hooks().enabled)
        return pickOpenFile(parent, filter, preset);
    // Qt's own dialog: a name pattern cannot tell programs apart here, the execute permission can.
    QFileDialog dialog(parent, QString(), preset, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const auto showFor = [&dialog, programs](const QString& chosenFilter) {
        const QDir::Filters entries = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Files;
        dialog.setFilter(chosenFilter == programs ? entries | QDir::Executable : entries);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, showFor);
    showFor(programs);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return nativePath(dialog.selectedFiles().first());
}

QString pickFolder(QWidget* parent) {
    if (hooks().enabled)
        return nativePath(takeQueued(hooks().folders, "folder picker"));
    return nativePath(QFileDialog::getExistingDirectory(parent));
}

QString pickSaveFile(QWidget* parent, const QString& filter, const QString& preset) {
    if (hooks().enabled)
        return takeQueued(hooks().saveFiles, "save file picker");
    return QFileDialog::getSaveFileName(parent, QString(), preset, filter);
}

bool systemTrayAvailable() {
    return hooks().systemTray.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void applyApplicationFont(InterfaceLanguage language) {
    // The windows are laid out for 宋体 at 12 pixels; elsewhere a CJK font stands in for it.
    // SimSun is the name an English Windows gives it.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                                QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("WenQuanYi Micro Hei")});
    QFont font(QStringLiteral("宋体"));
    // The Song face's Latin letters look typed on a typewriter: English text takes a sans face,
    // with the Song face behind it for the Chinese in names.
    if (language == InterfaceLanguage::English)
        font.setFamilies({latinInterfaceFamily(), QStringLiteral("宋体")});
    font.setPixelSize(12);
    QApplication::setFont(font);
}

void applyApplicationStyle() {
    QApplication::setStyle(new TextRoomStyle(QApplication::style()->name()));
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("KELDA"));
    // The program ends when its main window closes, not when its last visible window does:
    // the window may be hidden in the tray.
    setQuitOnLastWindowClosed(false);
    applyApplicationFont();
    applyApplicationStyle();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

namespace UiTestHooks {
void enable() {
    hooks().enabled = true;
}
void reset() {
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
    return hooks().answers.size() + hooks().dialogs.size() + hooks().openFiles.size() +
           hooks().folders.size() + hooks().saveFiles.size();
}
} // namespace UiTestHooks
