// Every window in both interface languages: its caption in that language, and no text of the
// other script, apart from the texts that stay as they are in both (the product's name, file
// names, the window title's "kelda portable drive:", "Version:") and the language choice,
// which names each language in its own.
#include "AppWorld.h"
#include "InterfaceLanguage.h"
#include "UiKit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

namespace {

// Latin words a Chinese session shows: names of the product, files and systems.
const QStringList LatinInChinese = {"KELDA",       "kelda", "portable", "drive",   "Windows",
                                    "removedrive", "exe",   "autorun",  "inf",     "n",
                                    "Version",     "com",   "bat",      "AppImage"};

bool showsBothLanguages(const QWidget* widget) {
    // The hotkey field shows key names, which the keyboard prints alike in both.
    for (const QWidget* field = widget; field; field = field->parentWidget())
        if (qobject_cast<const QKeySequenceEdit*>(field))
            return true;
    return widget->objectName() == "languageLabel" || widget->objectName() == "languageBox";
}

// Keys keep their names in both: access keys ("文件(&F)") and a command's keys ("(Ctrl+N)").
QString withoutKeyNames(const QString& text) {
    static const QRegularExpression keys(
        QStringLiteral("\\(&[A-Z]\\)|\\((?:[A-Za-z]+\\+)*[A-Za-z0-9]+\\)$"));
    return QString(text).remove(keys);
}

// The texts a window shows the user: captions, titles, tool-tips, menu items, list entries
// of the program's own (the user's names in the tab strip and the list are not looked at).
QStringList shownTexts(QWidget& window) {
    QStringList texts = {window.windowTitle()};
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* widget : widgets) {
        if (showsBothLanguages(widget))
            continue;
        texts << widget->toolTip();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            texts << group->title();
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            texts << edit->text() << edit->placeholderText();
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        }
        if (auto* menu = qobject_cast<QMenu*>(widget))
            texts << menu->title();
        for (const QAction* action : widget->actions())
            texts << action->text() << action->toolTip() << action->statusTip();
    }
    texts.removeAll(QString());
    texts.removeDuplicates();
    return texts;
}

// Drive letters ("C:", the title's "drive:C") are the system's names, and the about box's "Value
// Not Available" (a program without a version resource, as the test's own is on Windows) stays as
// it is in both.
QString withoutNamesOfBoth(const QString& text) {
    static const QRegularExpression drive(QStringLiteral("(?<![A-Za-z])[A-Z](?=:|$)"));
    return QString(text).remove(drive).remove(QStringLiteral("Value Not Available"));
}

// Texts with a word of the other language's script.
QStringList foreignTexts(const QStringList& texts, InterfaceLanguage language) {
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]+"));
    QStringList foreign;
    for (const QString& text : texts) {
        bool isForeign = false;
        if (language == InterfaceLanguage::English) {
            isForeign = text.contains(han);
        } else {
            for (auto it = latinWord.globalMatch(withoutNamesOfBoth(withoutKeyNames(text)));
                 it.hasNext() && !isForeign;)
                isForeign = !LatinInChinese.contains(it.next().captured());
        }
        if (isForeign)
            foreign << text;
    }
    return foreign;
}

QString captionOf(const QString& window, QWidget& shown) {
    if (window == "main window")
        return widget<QAbstractButton>(shown, "newCategoryButton")->text();
    return shown.windowTitle();
}

} // namespace

Q_DECLARE_METATYPE(InterfaceLanguage)

class InterfaceLanguageTest : public AppWorldTest {
    Q_OBJECT

private:
    // Opens `window` as the user does and hands it to `inspect` while it is shown.
    void openWindow(const QString& window, const std::function<void(QWidget&)>& inspect) {
        if (window == "main window") {
            emit mainWindow->findChild<QMenu*>("trayMenu")->aboutToShow();
            inspect(*mainWindow);
            return;
        }
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            inspect(dialog);
            return int(QDialog::Rejected);
        });
        if (window == "new category")
            mainWindow->newCategory();
        else if (window == "shortcut editor")
            mainWindow->newShortcut();
        else if (window == "search")
            mainWindow->searchFolders();
        else if (window == "options")
            mainWindow->showOptions();
        else if (window == "about")
            mainWindow->showAbout();
    }

private slots:
    // The program's font: the captions' widths are measured in it.
    void initTestCase() {
        AppWorldTest::initTestCase();
        applyApplicationFont();
    }
    void cleanupTestCase() { installTranslations(InterfaceLanguage::Chinese); }

    // Chinese captions stand beside their pictures in buttons of 68 (and 92) pixels; longer
    // English ones go under them. Either way every button fits the window.
    void toolbarFitsTheWindow_data() {
        QTest::addColumn<InterfaceLanguage>("language");
        QTest::addColumn<int>("style");
        QTest::newRow("Chinese") << InterfaceLanguage::Chinese << int(Qt::ToolButtonTextBesideIcon);
        QTest::newRow("English") << InterfaceLanguage::English << int(Qt::ToolButtonTextUnderIcon);
    }
    void toolbarFitsTheWindow() {
        QFETCH(InterfaceLanguage, language);
        QFETCH(int, style);
        installTranslations(language);
        m_world->openWindow();
        const auto* toolbar = widget<QWidget>(*mainWindow, "toolBar");
        const QList<QToolButton*> tools =
            toolbar->findChildren<QToolButton*>(QRegularExpression("Button$"));
        QCOMPARE(tools.size(), 10);
        for (const QToolButton* button : tools) {
            QCOMPARE(int(button->toolButtonStyle()), style);
            QVERIFY2(button->isVisible() && button->geometry().right() < toolbar->width(),
                     qPrintable(button->objectName()));
        }
        if (language == InterfaceLanguage::Chinese) {
            QCOMPARE(widget<QToolButton>(*mainWindow, "deleteFolderButton")->width(), 92);
            QCOMPARE(widget<QToolButton>(*mainWindow, "newShortcutButton")->width(), 68);
        }
    }

    void everyWindowSpeaksTheChosenLanguage_data() {
        QTest::addColumn<InterfaceLanguage>("language");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        const struct {
            const char* window;
            const char* chinese;
            const char* english;
        } windows[] = {
            {"main window", "新建", "New"},
            {"new category", "快速启动分类", "Quick-launch category"},
            {"shortcut editor", "新建快速启动项目", "New shortcut"},
            {"search", "搜索", "Search"},
            {"options", "设置", "Options"},
            {"about", "关于", "About"},
        };
        for (const auto& row : windows) {
            QTest::addRow("%s, Chinese", row.window)
                << InterfaceLanguage::Chinese << row.window << QString(row.chinese);
            QTest::addRow("%s, English", row.window)
                << InterfaceLanguage::English << row.window << QString(row.english);
        }
    }
    void everyWindowSpeaksTheChosenLanguage() {
        QFETCH(InterfaceLanguage, language);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        installTranslations(language);
        // Names of neither script, and one drive: what the user and the system name is not
        // the interface's.
        m_world->sandbox.platform.drives = std::vector<std::string>{"/"};
        m_world->addGroup("1");
        m_world->addShortCut("1", "2", "/bin/true");
        m_world->openWindow();
        m_world->clickTab("1");
        QString shownCaption;
        QStringList foreign;
        openWindow(window, [&](QWidget& shown) {
            shownCaption = captionOf(window, shown);
            foreign = foreignTexts(shownTexts(shown), language);
        });
        QCOMPARE(shownCaption, caption);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join('\n')));
    }

    void messagesSpeakTheChosenLanguage_data() {
        QTest::addColumn<InterfaceLanguage>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("Chinese") << InterfaceLanguage::Chinese << "确定要删除分类[g1]";
        QTest::newRow("English") << InterfaceLanguage::English << "Delete the category [g1]?";
    }
    void messagesSpeakTheChosenLanguage() {
        QFETCH(InterfaceLanguage, language);
        QFETCH(QString, message);
        installTranslations(language);
        m_world->addGroup("g1");
        m_world->openWindow();
        m_world->clickTab("g1");
        UiTestHooks::queueAnswer(QMessageBox::No);
        mainWindow->removeCategory();
        QCOMPARE(UiTestHooks::shownMessages().size(), 1);
        QCOMPARE(UiTestHooks::shownMessages().first().text, message);
        UiTestHooks::reset();
    }

    // The summary of a drop: its reasons and its separator in English, one shortcut singular.
    void dropSummarySpeaksEnglish() {
        installTranslations(InterfaceLanguage::English);
        m_world->openWindow();
        m_world->addGroupTabs({"g"});
        m_world->clickTab("g");
        const QString tool = m_world->sandbox.writeFile("drive/tool");
        const QString folder = m_world->sandbox.root() + "/drive/folder";
        QDir().mkpath(folder);
        mainWindow->onFilesDroppedOnList({tool, folder, tool});
        QCOMPARE(UiTestHooks::shownMessages().size(), 1);
        QCOMPARE(UiTestHooks::shownMessages().first().text,
                 "1 shortcut added; these files were not added:\n" + folder +
                     ": a folder, which cannot be added\n" + tool +
                     ": the program is already stored");
        UiTestHooks::reset();
    }

    // English letters in a sans face, with the Song face behind it for Chinese names; the
    // Chinese interface keeps the Song face first.
    void englishTakesASansFaceFirst() {
        applyApplicationFont(InterfaceLanguage::English);
        const QStringList english = QApplication::font().families();
        applyApplicationFont(InterfaceLanguage::Chinese);
        const QStringList chinese = QApplication::font().families();
        QCOMPARE(english.size(), 2);
        QVERIFY2(english.first() != "宋体" && english.last() == "宋体",
                 qPrintable(english.join(", ")));
        QFont latin(english.first());
        QVERIFY2(!QFontInfo(latin).family().contains("UMing"),
                 qPrintable(QFontInfo(latin).family()));
        QCOMPARE(chinese.value(0), QString("宋体"));
        QCOMPARE(QApplication::font().pixelSize(), 12);
    }
};

QTEST_MAIN(InterfaceLanguageTest)
#include "test_interface_language.moc"
