/*
 * Tests how the interface-language choice is read from and written to the host settings, and how
 * installing a language swaps the translated texts. Choosing Chinese loads Qt's `qtbase_zh_CN.qm`,
 * taken from a `translations` folder beside the executable when one exists and from Qt's own
 * translations path otherwise. Choosing English leaves no Qt translation file loaded. Three probes
 * check which texts are live: a standard Cancel button, the file dialog's folder type, and a
 * shortcut-store error.
 */
#include "InterfaceLanguage.h"
#include "ShortcutStore.h"
#include "TestSupport.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QtTest>

namespace {

// The type column of the file dialog, which Qt's own Chinese texts leave in English.
QString folderType() {
    // The context and disambiguation must match Qt's own catalogue entry exactly, or the lookup
    // misses and returns "Folder" even while Chinese is installed.
    return QCoreApplication::translate("QAbstractFileIconProvider", "Folder",
                                       "All other platforms");
}

QString cancelCaption() {
    // A throwaway button box is built so that the caption comes from Qt's translated
    // standard-button text, not from the program's own texts.
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    return buttons.button(QDialogButtonBox::Cancel)->text();
}

// The error of a store operation while the data folder cannot be made: a file stands in
// its place.
QString storeNotOpenError(const TestSandbox& sandbox) {
    // The file takes the data folder's path, so the folder cannot be created and `open()` fails.
    sandbox.writeFile("app/data", "a file where the folder belongs");
    ShortcutStore store;
    // The open error is thrown away. Only the message of the next operation on the unopened store
    // is returned.
    errorOf([&] { store.open(); });
    return errorOf([&] { store.shortcutExists("a.exe"); });
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    // Only the exact string "en" selects English. Other case, other words, an empty string, a
    // number and no stored value all fall back to Chinese.
    void storedChoiceIsRead_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("english");
        QTest::newRow("nothing stored") << QVariant() << false;
        QTest::newRow("zh_CN") << QVariant("zh_CN") << false;
        QTest::newRow("en") << QVariant("en") << true;
        QTest::newRow("EN, other case") << QVariant("EN") << false;
        QTest::newRow("a word") << QVariant("english") << false;
        QTest::newRow("empty") << QVariant("") << false;
        QTest::newRow("a number") << QVariant(1) << false;
    }
    void storedChoiceIsRead() {
        QFETCH(QVariant, stored);
        QFETCH(bool, english);
        TestSandbox sandbox;
        // An invalid QVariant writes no key at all, which differs from the row that stores an
        // empty string.
        if (stored.isValid())
            setHostSetting(sandbox, "language", stored);
        QCOMPARE(storedInterfaceLanguage() == InterfaceLanguage::English, english);
    }

    void choiceIsKeptWithTheOtherSettings() {
        TestSandbox sandbox;
        // The unrelated setting written first shows that storing the language leaves the other
        // settings intact.
        platform().writeSetting("min", "1");
        storeInterfaceLanguage(InterfaceLanguage::English);
        QCOMPARE(storedInterfaceLanguage(), InterfaceLanguage::English);
        QCOMPARE(hostSetting(sandbox, "language").toString(), QString("en"));
        QCOMPARE(hostSetting(sandbox, "min").toString(), QString("1"));
        storeInterfaceLanguage(InterfaceLanguage::Chinese);
        QCOMPARE(storedInterfaceLanguage(), InterfaceLanguage::Chinese);
    }

    void unwritableSettingsFailWithTheSettingsError() {
        TestSandbox sandbox;
        // With the settings blocked, the error is the settings layer's own message, and it names
        // the key being written.
        blockHostSettings(sandbox);
        QCOMPARE(errorOf([] { storeInterfaceLanguage(InterfaceLanguage::English); }),
                 QString("Failed to set data for 'language'"));
    }

    // A portable copy carries Qt's texts beside the program; otherwise Qt's own folder has them.
    void chineseLoadsQtTexts_data() {
        QTest::addColumn<bool>("besideProgram");
        QTest::newRow("beside the program") << true;
        QTest::newRow("from Qt's folder") << false;
    }
    void chineseLoadsQtTexts() {
        QFETCH(bool, besideProgram);
        TestSandbox sandbox;
        const QString qtFolderFile =
            QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm";
        // When both files exist, the copy beside the program must win, as the comparison at the
        // end of the test checks.
        const QString besideFile = sandbox.exeDir() + "/translations/qtbase_zh_CN.qm";
        if (besideProgram) {
            QDir().mkpath(sandbox.exeDir() + "/translations");
            QVERIFY(QFile::copy(qtFolderFile, besideFile));
        }
        installTranslations(InterfaceLanguage::Chinese);
        QCOMPARE(qtTranslationFile(), besideProgram ? besideFile : qtFolderFile);
        QCOMPARE(cancelCaption(), QString("取消"));
        QCOMPARE(folderType(), QString("文件夹"));
        // The program's own store error is translated too, not only Qt's texts.
        QVERIFY(storeNotOpenError(sandbox).startsWith("快捷方式库没有打开"));
    }

    void englishReplacesTheChineseTexts() {
        TestSandbox sandbox;
        installTranslations(InterfaceLanguage::Chinese);
        // Installing English after Chinese must unload Qt's catalogue, so `qtTranslationFile()`
        // reports nothing.
        installTranslations(InterfaceLanguage::English);
        QVERIFY(qtTranslationFile().isEmpty());
        QCOMPARE(cancelCaption(), QString("Cancel"));
        QCOMPARE(folderType(), QString("Folder"));
        const QString error = storeNotOpenError(sandbox);
        QVERIFY2(error.startsWith("The shortcut store is not open") &&
                     error.contains("Cannot create the data folder " + sandbox.exeDir() + "/data"),
                 qPrintable(error));

        // Switching back must reinstall both Qt's texts and the program's texts.
        installTranslations(InterfaceLanguage::Chinese);
        QCOMPARE(cancelCaption(), QString("取消"));
        QVERIFY(storeNotOpenError(sandbox).startsWith("快捷方式库没有打开"));
    }
};

QTEST_MAIN(TestLanguage)
#include "test_language.moc"
