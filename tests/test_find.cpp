// The find's matcher and its pinyin table: what each typed text finds, and in which order.
#include "Pinyin.h"
#include "PinyinTable.h"
#include "ShortcutFinder.h"

#include <QtTest>

namespace {

// None falls out of the switch to share the final return, which also covers any value outside the
// enum.
QString tierName(FindTier tier) {
    switch (tier) {
    case FindTier::Exact:
        return "exact";
    case FindTier::Prefix:
        return "prefix";
    case FindTier::Words:
        return "words";
    case FindTier::Substring:
        return "substring";
    case FindTier::None:
        break;
    }
    return "none";
}

// "name" or "name|program path".
ShortcutList shortCutsOf(const QStringList& entries) {
    ShortcutList shortCuts;
    for (const QString& entry : entries) {
        Shortcut shortCut;
        // section(0, 0) takes the text before the first bar, or the whole entry when there is no
        // bar.
        shortCut.displayName = entry.section('|', 0, 0);
        // Without a bar the path is built from the name, so file name and name agree. With a bar,
        // everything after the first bar is the path, even when that is empty, as in "Tool|".
        shortCut.fileName =
            entry.contains('|') ? entry.section('|', 1) : "E:\\Apps\\" + entry + ".exe";
        shortCut.categoryName = "Tools";
        shortCuts << shortCut;
    }
    return shortCuts;
}

// The hits as "name=tier", best first.
QStringList hitsOf(const ShortcutList& shortCuts, const QString& text) {
    QStringList hits;
    // A fresh index is built per call because each data row has its own names. hit.item indexes
    // into shortCuts.
    for (const FindHit& hit : FindIndex(shortCuts).find(text))
        hits << shortCuts[hit.item].displayName + "=" + tierName(hit.tier);
    return hits;
}

QStringList readingsOf(char32_t character) {
    QStringList readings;
    // The readings are string_views, so the explicit length is passed and no terminating zero is
    // needed.
    for (std::string_view reading : pinyinReadings(character))
        readings << QString::fromLatin1(reading.data(), static_cast<int>(reading.size()));
    return readings;
}

} // namespace

class TestFind : public QObject {
    Q_OBJECT

private slots:
    void readingsComeFromEveryField_data();
    void readingsComeFromEveryField();
    void readingsArePlainLowerCaseLetters();
    void readingsEndWithTheirRun();
    void finds_data();
    void finds();
    void fileNameWithoutFolderAndExtension_data();
    void fileNameWithoutFolderAndExtension();
    void oneIndexAnswersManyTexts();
};

// The table holds runs of consecutive characters: the character just past a run has none of
// the next run's readings, and past the last run nothing is read beyond the table.
void TestFind::readingsEndWithTheirRun() {
    using namespace PinyinTable;
    // At least two runs are needed, so the loop checks a boundary between runs as well as the end
    // of the last run.
    QVERIFY(RunCount > 1);
    // The character just before the first run must have no readings.
    QVERIFY(pinyinReadings(Runs[0].first - 1).empty());
    for (std::size_t i = 0; i < RunCount; ++i) {
        // For example, a run with first 0x4E00 and count 3 covers 0x4E00 to 0x4E02, so past is
        // 0x4E03.
        const char32_t past = Runs[i].first + Runs[i].count;
        // When two runs touch there is no gap to test: past is then the next run's first
        // character, which does have readings.
        if (i + 1 < RunCount && Runs[i + 1].first == past)
            continue;
        // On failure, the offending code point is printed in hex.
        QVERIFY2(pinyinReadings(past).empty(), qPrintable(QString::number(uint(past), 16)));
    }
}

void TestFind::readingsComeFromEveryField_data() {
    QTest::addColumn<uint>("character");
    QTest::addColumn<QStringList>("expected"); // all present, the first one first
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("one reading") << uint(U'微') << QStringList{"wei"} << QStringList{};
    // kMandarin names only le; yue comes from the dictionaries' fields.
    QTest::newRow("乐 le and yue") << uint(U'乐') << QStringList{"le", "yue"} << QStringList{};
    QTest::newRow("重 zhong and chong")
        << uint(U'重') << QStringList{"zhong", "chong"} << QStringList{};
    // 吕 must yield both lv and lu but never lü, so readings use only typeable letters.
    QTest::newRow("ü typed as v and as u")
        << uint(U'吕') << QStringList{"lv", "lu"} << QStringList{"lü"};
    QTest::newRow("nüe") << uint(U'虐') << QStringList{"nve", "nue"} << QStringList{};
    // Syllabic 嗯 yields n and ng, and n must be listed first.
    QTest::newRow("syllabic n") << uint(U'嗯') << QStringList{"n", "ng"} << QStringList{};
    QTest::newRow("syllabic m") << uint(U'呣') << QStringList{"m"} << QStringList{};
    // 欸 yields ai first and e, and never ê.
    QTest::newRow("ê without marks") << uint(U'欸') << QStringList{"ai", "e"} << QStringList{"ê"};
    // A code point above 0xFFFF, passed as a char32_t, is looked up like any other.
    QTest::newRow("beyond the basic plane") << uint(U'𠀀') << QStringList{"he"} << QStringList{};
    // From here on, each row expects no reading at all: a Han character missing from the table, a
    // Latin letter, kana, zero and the highest code point.
    QTest::newRow("Han character without a reading")
        << uint(U'兙') << QStringList{} << QStringList{};
    QTest::newRow("Latin letter") << uint(U'a') << QStringList{} << QStringList{};
    QTest::newRow("kana") << uint(U'ポ') << QStringList{} << QStringList{};
    QTest::newRow("code point zero") << uint(0) << QStringList{} << QStringList{};
    QTest::newRow("last code point") << uint(0x10FFFF) << QStringList{} << QStringList{};
}

void TestFind::readingsComeFromEveryField() {
    QFETCH(uint, character);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    const QStringList readings = readingsOf(character);
    // An empty expected list means the character must have no reading. Otherwise only the first
    // reading's position is fixed; the others may come in any order.
    if (expected.isEmpty())
        QVERIFY2(readings.isEmpty(), qPrintable(readings.join(',')));
    else
        QCOMPARE(readings.value(0), expected.first());
    for (const QString& reading : expected)
        QVERIFY2(readings.contains(reading), qPrintable(reading + " in " + readings.join(',')));
    for (const QString& reading : absent)
        QVERIFY2(!readings.contains(reading), qPrintable(reading + " in " + readings.join(',')));
    // removeDuplicates on a copy returns how many entries it removed, so zero means no reading is
    // listed twice.
    QCOMPARE(QStringList(readings).removeDuplicates(), 0);
}

// Over the common Chinese characters, every reading is something a user can type.
void TestFind::readingsArePlainLowerCaseLetters() {
    // Counts the characters that have any reading. The range 0x4E00 to 0x9FA5 holds 20902 code
    // points, so the final check allows at most 102 without one.
    int withReading = 0;
    for (char32_t c = 0x4E00; c <= 0x9FA5; ++c) {
        const std::vector<std::string_view> readings = pinyinReadings(c);
        withReading += readings.empty() ? 0 : 1;
        for (std::string_view reading : readings) {
            // Six letters is the longest allowed, as in zhuang.
            QVERIFY(!reading.empty() && reading.size() <= 6);
            for (char letter : reading)
                QVERIFY2(letter >= 'a' && letter <= 'z', qPrintable(QString(QChar(c))));
        }
    }
    // The block's characters nearly all have a reading.
    QVERIFY2(withReading > 20800, qPrintable(QString::number(withReading)));
}

void TestFind::finds_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // These names put "code" in each tier exactly once: Code equals it, Code Writer begins with
    // it, VS Code has it as a later word, and Xcode only contains it.
    const QStringList tiers{"Code Writer", "Xcode", "VS Code", "Code"};
    QTest::newRow("one of each tier")
        << tiers << "code"
        << QStringList{"Code=exact", "Code Writer=prefix", "VS Code=words", "Xcode=substring"};
    // Case is ignored. The blank splits the text into words, so "CoDe W" starts Code Writer.
    QTest::newRow("case ignored") << tiers << "CoDe W" << QStringList{"Code Writer=prefix"};
    QTest::newRow("blanks around ignored") << tiers << "  xcode " << QStringList{"Xcode=exact"};
    // Two inner blanks still match the two words typed whole, which ranks exact.
    QTest::newRow("blanks inside skipped for words")
        << tiers << "code  writer" << QStringList{"Code Writer=exact"};
    QTest::newRow("nothing") << tiers << "qz" << QStringList{};

    const QStringList latin{"Visual Studio Code", "Visual Studio", "VLC",       "KeePass", "Paint",
                            "Notepad++",          "WeChat",        "Wireshark", "XMLSpy",  "7-Zip",
                            "Win10 Tool"};
    // Initials typed whole rank exact: vsc covers every word of Visual Studio Code.
    QTest::newRow("initials") << latin << "vsc" << QStringList{"Visual Studio Code=exact"};
    QTest::newRow("initials in capitals")
        << latin << "VSC" << QStringList{"Visual Studio Code=exact"};
    // vs is all of Visual Studio's initials but only the start of Visual Studio Code's, so it
    // ranks exact and prefix respectively.
    QTest::newRow("initials, shorter name first")
        << latin << "vs" << QStringList{"Visual Studio=exact", "Visual Studio Code=prefix"};
    // visstco takes the start of each word in turn: vis, st, co.
    QTest::newRow("beginnings of words")
        << latin << "visstco" << QStringList{"Visual Studio Code=prefix"};
    QTest::newRow("later words") << latin << "studio c" << QStringList{"Visual Studio Code=words"};
    // vc would skip Studio, so it matches nothing.
    QTest::newRow("words must follow each other") << latin << "vc" << QStringList{};
    // pa begins Paint, begins the word Pass inside KeePass, and is merely contained in Notepad++.
    QTest::newRow("prefix before words before substring")
        << latin << "pa" << QStringList{"Paint=prefix", "KeePass=words", "Notepad++=substring"};
    // WeChat splits at the capital C into We and Chat.
    QTest::newRow("camel case words") << latin << "wc" << QStringList{"WeChat=exact"};
    // XMLSpy splits into the capital run XML and Spy, so xs is their initials.
    QTest::newRow("capitals then a word") << latin << "xs" << QStringList{"XMLSpy=exact"};
    // Digits form words of their own: 7-Zip gives 7 and Zip.
    QTest::newRow("digits are words") << latin << "7z" << QStringList{"7-Zip=exact"};
    // Win10 Tool gives Win, 10 and Tool, so w1t is all of its initials.
    QTest::newRow("letters then digits") << latin << "w1t" << QStringList{"Win10 Tool=exact"};
    // ++ contains no letters, so it can only match as a substring.
    QTest::newRow("punctuation typed") << latin << "++" << QStringList{"Notepad++=substring"};
    // x is only the start of XMLSpy's initials or name, so it ranks prefix, not exact.
    QTest::newRow("single letter") << latin << "x" << QStringList{"XMLSpy=prefix"};

    const QStringList chinese{"微信",       "微软输入法", "QQ音乐", "QQ",   "音乐",
                              "网易云音乐", "重庆地图",   "吕布",   "女娲", "信息"};
    // Each Chinese character counts as a word whose initial is the first letter of its pinyin
    // reading. 微信 reads wei xin, so wx is exact.
    QTest::newRow("initials of Chinese") << chinese << "wx" << QStringList{"微信=exact"};
    QTest::newRow("initials of Chinese in capitals")
        << chinese << "WX" << QStringList{"微信=exact"};
    QTest::newRow("pinyin in capitals") << chinese << "WeiXin" << QStringList{"微信=exact"};
    QTest::newRow("full pinyin") << chinese << "weixin" << QStringList{"微信=exact"};
    QTest::newRow("full pinyin with a blank") << chinese << "wei xin" << QStringList{"微信=exact"};
    // Whole syllables mixed with initials in either order rank prefix, while all initials or all
    // syllables rank exact.
    QTest::newRow("whole then begun") << chinese << "weix" << QStringList{"微信=prefix"};
    QTest::newRow("initial then whole") << chinese << "wxin" << QStringList{"微信=prefix"};
    QTest::newRow("begun syllables") << chinese << "weixi" << QStringList{"微信=prefix"};
    // A character typed as itself is typed whole and by its initial at once.
    QTest::newRow("character typed as itself, then initial")
        << chinese << "微x" << QStringList{"微信=exact"};
    QTest::newRow("character typed as itself, then begun")
        << chinese << "微xi" << QStringList{"微信=prefix"};
    QTest::newRow("Chinese as written") << chinese << "微信" << QStringList{"微信=exact"};
    // xin begins 信息 but is a later word of 微信, so 信息 ranks first.
    QTest::newRow("pinyin from a later character")
        << chinese << "xin" << QStringList{"信息=prefix", "微信=words"};
    // QQ is matched as written, followed by the initials of 音乐. That ranks prefix, whereas qyy,
    // which treats QQ as the single initial q, ranks exact.
    QTest::newRow("Latin as written, then initials")
        << chinese << "qqyy" << QStringList{"QQ音乐=prefix"};
    QTest::newRow("Latin word, then syllables")
        << chinese << "qqyinyue" << QStringList{"QQ音乐=exact"};
    QTest::newRow("initials of a mixed name") << chinese << "qyy" << QStringList{"QQ音乐=exact"};
    // 乐 reads both le and yue, so yy and yl both match 音乐. Among the two word hits, the shorter
    // QQ音乐 comes before 网易云音乐.
    QTest::newRow("several readings: yue")
        << chinese << "yy" << QStringList{"音乐=exact", "QQ音乐=words", "网易云音乐=words"};
    QTest::newRow("several readings: le")
        << chinese << "yl" << QStringList{"音乐=exact", "QQ音乐=words", "网易云音乐=words"};
    QTest::newRow("several readings: yinle")
        << chinese << "yinle" << QStringList{"音乐=exact", "QQ音乐=words", "网易云音乐=words"};
    // 重 reads both zhong and chong, so either initial starts 重庆地图.
    QTest::newRow("several readings: zhong") << chinese << "zq" << QStringList{"重庆地图=prefix"};
    QTest::newRow("several readings: chong") << chinese << "cq" << QStringList{"重庆地图=prefix"};
    QTest::newRow("several readings: all initials")
        << chinese << "cqdt" << QStringList{"重庆地图=exact"};
    QTest::newRow("ü as v") << chinese << "lvbu" << QStringList{"吕布=exact"};
    QTest::newRow("ü as u") << chinese << "nuwa" << QStringList{"女娲=exact"};
    // Dropping the w means the text starts inside a syllable, so it matches nothing.
    QTest::newRow("pinyin is no substring of a syllable") << chinese << "eixin" << QStringList{};
    // In 微软输入法, wsr would need to skip 软 between 微 and 输.
    QTest::newRow("characters must follow each other") << chinese << "wsr" << QStringList{};
    // wxx has one letter more than 微信 has characters.
    QTest::newRow("one letter too many") << chinese << "wxx" << QStringList{};

    // 兙 and the kana have no readings, ★ is a symbol, and 𠀀 lies beyond the basic plane.
    const QStringList unread{"兙量", "ポケモン", "★星", "𠀀字"};
    QTest::newRow("character without a reading, as itself")
        << unread << "兙" << QStringList{"兙量=prefix"};
    QTest::newRow("character without a reading, then pinyin")
        << unread << "兙l" << QStringList{"兙量=exact"};
    // 兙 gives no letter, so l can only match 量 as a later word.
    QTest::newRow("character without a reading is no letter")
        << unread << "l" << QStringList{"兙量=words"};
    QTest::newRow("kana as written") << unread << "ケモ" << QStringList{"ポケモン=substring"};
    QTest::newRow("symbol skipped by words") << unread << "xing" << QStringList{"★星=exact"};
    // ★ typed as itself is a prefix of ★星.
    QTest::newRow("symbol as a substring") << unread << "★" << QStringList{"★星=prefix"};
    QTest::newRow("beyond the basic plane") << unread << "hz" << QStringList{"𠀀字=exact"};

    // Within a tier, shorter names come first, and equal lengths are ordered by name; that puts aB
    // before ab and Abc before abd.
    QTest::newRow("same tier: shorter first, then by name")
        << QStringList{"abd", "Abc", "ab", "abcd", "aB"} << "ab"
        << QStringList{"aB=exact", "ab=exact", "Abc=prefix", "abd=prefix", "abcd=prefix"};
    // Empty or blank text finds nothing rather than everything.
    QTest::newRow("empty text") << chinese << "" << QStringList{};
    QTest::newRow("blank text") << chinese << "   " << QStringList{};
    const QString longName = QString("长").repeated(300);
    // 5000 letters cannot fit a 300-character name, so this row checks that the search returns
    // with no hit.
    QTest::newRow("very long text")
        << QStringList{"微信", longName} << QString("w").repeated(5000) << QStringList{};
    // chang repeated 300 times gives 1500 letters, one whole syllable for each 长.
    QTest::newRow("very long name typed whole")
        << QStringList{"微信", longName} << QString("chang").repeated(300)
        << QStringList{longName + "=exact"};
    QTest::newRow("very long name by initials")
        << QStringList{"微信", longName} << QString("c").repeated(300)
        << QStringList{longName + "=exact"};
    QTest::newRow("empty index") << QStringList{} << "wx" << QStringList{};
}

void TestFind::finds() {
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(hitsOf(shortCutsOf(names), text), expected);
}

void TestFind::fileNameWithoutFolderAndExtension_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The file name WeChat, without its folder and .exe, is matched alongside the shown name. A
    // file-name match ranks at most prefix, even when typed whole.
    const QString wechat = "聊天|%removedrive%\\Apps\\WeChat\\WeChat.exe";
    QTest::newRow("file name equal counts as prefix") << wechat << "wechat"
                                                      << "prefix";
    QTest::newRow("file name begun") << wechat << "WeCh"
                                     << "prefix";
    // The file name splits at capitals too: wc gives We and Chat.
    QTest::newRow("file name initials") << wechat << "wc"
                                        << "prefix";
    QTest::newRow("later word of the file name") << wechat << "chat"
                                                 << "words";
    QTest::newRow("inside the file name") << wechat << "echa"
                                          << "substring";
    // lt is the initials of the shown name 聊天, which still ranks exact.
    QTest::newRow("the name still counts") << wechat << "lt"
                                           << "exact";
    QTest::newRow("folder not matched") << wechat << "apps"
                                        << "none";
    QTest::newRow("extension not matched") << wechat << "exe"
                                           << "none";
    // Forward slashes separate folders just as backslashes do, and only the last part without its
    // extension is matched.
    QTest::newRow("slash separators") << "编辑|/opt/tools/gvim.AppImage"
                                      << "gvim"
                                      << "prefix";
    // Dots inside the file name separate words: my.tool.v2.exe gives my, tool and v2.
    QTest::newRow("dots in the name") << "设置|E:\\Apps\\my.tool.v2.exe"
                                      << "tool v2"
                                      << "words";
    // A Chinese file name is read by pinyin like a shown name, so 编辑器 gives bjq.
    QTest::newRow("Chinese file name by pinyin") << "Editor|E:\\编辑器.exe"
                                                 << "bjq"
                                                 << "prefix";
    // An empty path adds nothing, and the name alone matches.
    QTest::newRow("no file name") << "Tool|"
                                  << "tool"
                                  << "exact";
}

void TestFind::fileNameWithoutFolderAndExtension() {
    QFETCH(QString, entry);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const ShortcutList shortCuts = shortCutsOf({entry});
    const std::vector<FindHit> hits = FindIndex(shortCuts).find(text);
    // Only the best hit's tier is compared; no hit maps to none.
    QCOMPARE(tierName(hits.empty() ? FindTier::None : hits.front().tier), expected);
}

// The index is built once and then asked again and again, also after texts that match
// nothing or match by long words, as a user types and deletes.
void TestFind::oneIndexAnswersManyTexts() {
    const ShortcutList shortCuts = shortCutsOf({"微信", "Visual Studio Code", "QQ音乐"});
    const FindIndex index(shortCuts);
    QCOMPARE(index.count(), 3);
    // Every text is asked of the same index. Texts that find nothing, the empty one included,
    // leave later searches unaffected.
    const QStringList typing{"w", "wx", "wxq", "wx", "visualstudiocode", "", "qqyinyue", "q", "s"};
    // Each entry lists the expected item positions in hit order for the text at the same place.
    const QList<QList<int>> expected{{0}, {0}, {}, {0}, {1}, {}, {2}, {2}, {0, 1}};
    for (int i = 0; i < typing.size(); ++i) {
        QList<int> items;
        for (const FindHit& hit : index.find(typing[i]))
            items << hit.item;
        QCOMPARE(items, expected[i]);
    }
}

QTEST_GUILESS_MAIN(TestFind)
#include "test_find.moc"
