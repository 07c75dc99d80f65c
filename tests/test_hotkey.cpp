// The global hotkey: its text, the setting that keeps it, what the platform makes of it where
// no desktop lets a program take keys (offscreen), and the real key grab on an X11 display
// (CTest runs this file a second time under Xvfb as test_hotkey_x11).
#include "HotKeySetting.h"
#include "HotKeyText.h"
#include "TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// Registers HotKeyOutcome with the meta-type system so a QTest data column can hold it.
Q_DECLARE_METATYPE(HotKeyOutcome)

namespace {

// Types keys on the X display as a user would, through the XTEST extension.
void typeKeys(const QString& keys) {
    // execute blocks until xdotool exits; a non-zero exit code fails the current test.
    QCOMPARE(QProcess::execute("xdotool", {"key", keys}), 0);
}

} // namespace

class TestHotKey : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void functionKeyNumber_data();
    void functionKeyNumber();
    void settingKeepsTheHotKey();
    void withoutDesktopSupport_data();
    void withoutDesktopSupport();
    void grabsTheKeyUnderX11();
};

// Columns: the text, whether it parses, the modifier bits, the key name, and whether
// usableGlobally accepts it. Invalid rows carry zero and empty values that parse() never reads.
void TestHotKey::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("modifiers");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("usable");

    using namespace hotkeytext;
    QTest::newRow("default") << defaultHotKey() << true << uint(Alt | Shift) << "K" << true;
    QTest::newRow("every modifier")
        << "Meta+Ctrl+Alt+Shift+F5" << true << uint(Meta | Ctrl | Alt | Shift) << "F5" << true;
    // A + that follows the separator is taken as the key itself.
    QTest::newRow("plus as the key") << "Ctrl++" << true << uint(Ctrl) << "+" << true;
    QTest::newRow("comma as the key") << "Ctrl+," << true << uint(Ctrl) << "," << true;
    QTest::newRow("named key") << "Ctrl+PgUp" << true << uint(Ctrl) << "PgUp" << true;
    QTest::newRow("function key alone") << "F12" << true << 0u << "F12" << true;
    QTest::newRow("silent key alone") << "Pause" << true << 0u << "Pause" << true;
    // These parse but are not usable: a plain or shifted letter, Space or + taken globally would
    // swallow ordinary typing, while F-keys and Pause may stand alone.
    QTest::newRow("letter alone would stop typing") << "K" << true << 0u << "K" << false;
    QTest::newRow("shifted letter would stop typing")
        << "Shift+K" << true << uint(Shift) << "K" << false;
    QTest::newRow("space alone") << "Space" << true << 0u << "Space" << false;
    QTest::newRow("plus alone") << "+" << true << 0u << "+" << false;
    QTest::newRow("empty") << "" << false << 0u << "" << false;
    // Unlike Ctrl++, nothing follows the separator here, so the text is invalid.
    QTest::newRow("modifier without key") << "Ctrl+" << false << 0u << "" << false;
    QTest::newRow("modifier as key") << "Ctrl+Alt" << false << 0u << "" << false;
    QTest::newRow("unknown modifier") << "Hyper+K" << false << 0u << "" << false;
    QTest::newRow("modifier twice") << "Ctrl+Ctrl+K" << false << 0u << "" << false;
    // Only one combination is accepted: a comma-separated sequence is refused, even though a lone
    // comma is a valid key.
    QTest::newRow("two combinations") << "Ctrl+K, Ctrl+L" << false << 0u << "" << false;
}

void TestHotKey::parse() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(uint, modifiers);
    QFETCH(QString, key);
    QFETCH(bool, usable);
    const std::optional<hotkeytext::HotKey> hotKey = hotkeytext::parse(text.toStdString());
    QCOMPARE(hotKey.has_value(), valid);
    // Rows that must not parse stop here, so their placeholder columns are never compared.
    if (!valid)
        return;
    QCOMPARE(hotKey->modifiers, modifiers);
    QCOMPARE(QString::fromStdString(hotKey->key), key);
    QCOMPARE(hotkeytext::usableGlobally(*hotKey), usable);
}

// Only F1 to F35, written in capitals and with no leading zero, give a number; anything else gives
// 0.
void TestHotKey::functionKeyNumber_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("number");
    QTest::newRow("F1") << "F1" << 1;
    QTest::newRow("F12") << "F12" << 12;
    QTest::newRow("F35") << "F35" << 35;
    QTest::newRow("F36") << "F36" << 0;
    QTest::newRow("F0") << "F0" << 0;
    QTest::newRow("F01") << "F01" << 0;
    QTest::newRow("letter F") << "F" << 0;
    QTest::newRow("F1x") << "F1x" << 0;
    QTest::newRow("f1") << "f1" << 0;
}

void TestHotKey::functionKeyNumber() {
    QFETCH(QString, key);
    QFETCH(int, number);
    QCOMPARE(hotkeytext::functionKeyNumber(key.toStdString()), number);
}

void TestHotKey::settingKeepsTheHotKey() {
    TestSandbox sandbox;
    // A fresh sandbox starts with the default hotkey.
    QCOMPARE(storedHotKey(), defaultHotKey());
    storeHotKey("Ctrl+Alt+J");
    QCOMPARE(storedHotKey(), QString("Ctrl+Alt+J"));
    // Turning the hotkey off is kept in the record as none, so reading it back gives an empty
    // string rather than the default.
    storeHotKey(QString());
    QCOMPARE(storedHotKey(), QString());
    QVERIFY(!sandbox.hostRecord().filter("kelda\\hotkey=none").isEmpty());
    storeHotKey(defaultHotKey());
    QCOMPARE(storedHotKey(), defaultHotKey());
}

void TestHotKey::withoutDesktopSupport_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<HotKeyOutcome>("outcome");
    QTest::newRow("off") << "" << HotKeyOutcome::Released;
    QTest::newRow("a sound combination") << "Alt+Shift+K" << HotKeyOutcome::Unsupported;
    QTest::newRow("a letter alone") << "K" << HotKeyOutcome::Unusable;
    QTest::newRow("two combinations") << "Ctrl+K, Ctrl+L" << HotKeyOutcome::Unusable;
}

void TestHotKey::withoutDesktopSupport() {
    QFETCH(QString, keys);
    QFETCH(HotKeyOutcome, outcome);
    TestSandbox sandbox;
    // The Unsupported row holds only where programs cannot take keys, so it is skipped on X11
    // while the other rows still run.
    if (outcome == HotKeyOutcome::Unsupported && sandbox.platform.globalHotKeysSupported())
        QSKIP("this display lets programs take keys");
    bool pressed = false;
    QCOMPARE(sandbox.platform.setGlobalHotKey(keys.toStdString(), [&pressed] { pressed = true; }),
             outcome);
    // No outcome may fire the callback on its own.
    QVERIFY(!pressed);
}

void TestHotKey::grabsTheKeyUnderX11() {
    TestSandbox sandbox;
    if (!sandbox.platform.globalHotKeysSupported())
        QSKIP("needs an X11 display: see test_hotkey_x11");
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is not installed");
    int pressed = 0;
    const auto count = [&pressed] { ++pressed; };
    // Taken means the grab succeeded; the counter then goes up once for each press of the
    // combination.
    QCOMPARE(sandbox.platform.setGlobalHotKey("Alt+Shift+K", count), HotKeyOutcome::Taken);
    typeKeys("alt+shift+k");
    // Keeps processing events until the press arrives, for up to five seconds.
    QTRY_COMPARE(pressed, 1);

    // Other combinations of the key pass by; Caps Lock does not hide the hotkey.
    typeKeys("k");
    typeKeys("ctrl+alt+shift+k");
    typeKeys("alt+k");
    typeKeys("Caps_Lock");
    typeKeys("alt+shift+k");
    typeKeys("Caps_Lock");
    // Only the Alt+Shift+K typed with Caps Lock on counts, taking the total from 1 to 2; the three
    // near misses add nothing.
    QTRY_COMPARE(pressed, 2);
    // The extra 200 ms catches a late additional press, which the QTRY above would already have
    // accepted.
    QTest::qWait(200);
    QCOMPARE(pressed, 2);

    // A new hotkey replaces the old one; turned off, no key is taken.
    QCOMPARE(sandbox.platform.setGlobalHotKey("Ctrl+F11", count), HotKeyOutcome::Taken);
    // The old Alt+Shift+K must no longer count, so only Ctrl+F11 raises the total to 3.
    typeKeys("alt+shift+k");
    typeKeys("ctrl+F11");
    QTRY_COMPARE(pressed, 3);
    // An empty string releases the grab, after which Ctrl+F11 must leave the count at 3.
    QCOMPARE(sandbox.platform.setGlobalHotKey("", count), HotKeyOutcome::Released);
    typeKeys("ctrl+F11");
    QTest::qWait(200);
    QCOMPARE(pressed, 3);
}

QTEST_MAIN(TestHotKey)
#include "test_hotkey.moc"
