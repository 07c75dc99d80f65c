/*
 * Tests exporting a shortcut list to a JSON file and importing it into a store: a full round trip
 * into a second store, a merge that adds only programs and categories not yet present, categories
 * brought back for shortcuts that need them, the summary text, refusal of malformed files with the
 * store left byte for byte as it was, rollback when an insert fails part way, and failure to write
 * to an unwritable path. ExchangeWorld gives each test a store in its own sandbox. The helpers
 * build one sample list, turn it into the JSON that export writes, and apply a single change to it
 * to produce each defective file. Each row of the data-driven tests pairs an input with the text
 * or phrase the result must contain.
 */
#include "AppWorld.h"
#include "DriveVariable.h"
#include "KeldaError.h"
#include "ListExchange.h"
#include "ShortcutRecord.h"
#include "ShortcutStore.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// A store in a sandbox; `otherStore` opens a second, empty one beside another executable.
class ExchangeWorld : public StoreSandbox {
public:
    // The sandbox's executable path is moved into the "other" folder before open(), so the second
    // store is created beside that executable instead of opening the first store's data again. The
    // change stays on the sandbox platform after the call.
    std::unique_ptr<ShortcutStore> otherStore() {
        QDir().mkpath(sandbox.root() + "/other");
        sandbox.platform.exePath = (sandbox.root() + "/other/kelda").toStdString();
        auto other = std::make_unique<ShortcutStore>();
        other->open();
        return other;
    }
    QString file(const QString& name) const { return sandbox.root() + "/" + name; }
    // Every list written this way gets a non-ASCII file name, so imports also run through a
    // Chinese path.
    QString writeList(const QByteArray& json) const { return sandbox.writeFile("导入.json", json); }
};

// A 32x32 icon with transparent corners and a half-transparent band.
QImage alphaIcon() {
    // ARGB32 keeps an alpha channel, so a round trip shows whether transparency survives. The fill
    // leaves a 4-pixel transparent border. Inside it, rows 4 to 15 are opaque and rows 16 to 27
    // have alpha 128; for example, pixel (4,4) is qRgba(200, 44, 40, 255).
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 4; y < 28; ++y) {
        for (int x = 4; x < 28; ++x)
            image.setPixel(x, y, qRgba(200, 40 + x, 10 * (y % 8), y < 16 ? 255 : 128));
    }
    return image;
}

// Encodes the image as PNG in memory and returns it as base64, the form the icon field takes in
// the file. The icon rows use it to build oversized and cut-short icons.
QByteArray pngBase64Of(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}

// Two categories and three shortcuts: one with an alpha icon, one with parameters and a solid
// icon, and one with neither. The defective-file rows index into these entries: categories 0 to 1
// and shortcuts 0 to 2.
ListExport sampleList() {
    ListExport list;
    list.categories = {{"游戏", 5}, {"影音", 6}};
    list.shortcuts = {
        shortCutRecord("游戏", "扫雷", "%removedrive%\\游戏\\扫雷.exe", "", alphaIcon()),
        shortCutRecord("影音", "播放器", "%removedrive%\\影音\\play.exe", "/fullscreen",
                       solidIcon(qRgb(0, 120, 200))),
        shortCutRecord("影音", "录音", "rec.bat")};
    return list;
}

QJsonObject sampleJson() {
    // Goes through listToJson, so every changed file starts from exactly what export writes.
    return QJsonDocument::fromJson(listToJson(sampleList())).object();
}

using JsonChange = std::function<void(QJsonObject&)>;

QByteArray changedJson(const JsonChange& change) {
    QJsonObject root = sampleJson();
    change(root);
    return QJsonDocument(root).toJson();
}

// Sets `key` of entry `index` of the list `listKey`; a null value removes the key.
JsonChange setEntry(const char* listKey, int index, const char* key, const QJsonValue& value) {
    // QJsonArray and QJsonObject are value types, so the array and the entry read here are copies.
    // replace puts the changed entry back into the array, and insert puts the array back into the
    // root; without both steps the change would be lost. QJsonValue::Undefined is the value that
    // removes the key.
    return [=](QJsonObject& root) {
        QJsonArray list = root.value(listKey).toArray();
        QJsonObject entry = list.at(index).toObject();
        if (value.isUndefined())
            entry.remove(key);
        else
            entry.insert(key, value);
        list.replace(index, entry);
        root.insert(listKey, list);
    };
}

JsonChange setRoot(const char* key, const QJsonValue& value) {
    // Same rule for a top-level key: Undefined removes it, and any other value replaces or adds
    // it.
    return [=](QJsonObject& root) {
        if (value.isUndefined())
            root.remove(key);
        else
            root.insert(key, value);
    };
}

} // namespace

class TestListExchange : public QObject {
    Q_OBJECT

private slots:
    void exportAndImportGiveTheSameList();
    void importAddsOnlyWhatIsNew();
    void shortCutOfAnUnknownCategoryBringsItsCategory();
    void summaryText_data();
    void summaryText();
    void hostileFileIsRefusedWithNothingChanged_data();
    void hostileFileIsRefusedWithNothingChanged();
    void failingImportAddsNothing();
    void exportToUnwritablePlaceFails();
};

// The categories include a name with an apostrophe. The programs mix %removedrive% paths, a
// drive-letter path and a Unix mount path, and one set of parameters holds quotes. The last
// shortcut names a category the store does not have.
void TestListExchange::exportAndImportGiveTheSameList() {
    ExchangeWorld world;
    world.store.addRecords(
        {{"办公", 0}, {"工具", 7}, {"游戏", 44}, {"Tom's", 3}},
        {shortCutRecord("办公", "文字处理", "%removedrive%\\Apps\\文字\\wps.exe", "/n",
                        solidIcon(qRgb(200, 0, 0))),
         shortCutRecord("工具", "解压", "%removedrive%\\Apps\\7z\\7zFM.exe", "", alphaIcon()),
         shortCutRecord("工具", "脚本", "E:\\脚本\\run.bat", "-a \"x y\" %removedrive%\\data"),
         shortCutRecord("游戏", "扫雷", "/media/u/stick/扫雷.exe", "", solidIcon(qRgb(0, 90, 0))),
         shortCutRecord("已删除的分类", "孤儿", "%removedrive%\\old.com")});
    // Sets an order that differs from insertion order, so the check below shows that export
    // follows the stored order: 游戏 is added third but written first.
    world.store.setCategoryOrder({"游戏", "办公", "Tom's", "工具"});
    const QString path = world.file("列表.json");

    exportList(world.store, path);
    const QJsonObject root = QJsonDocument::fromJson(fileBytes(path)).object();
    QCOMPARE(root.value("version").toInt(), 1);
    QCOMPARE(root.value("categories").toArray().at(0).toObject().value("name").toString(),
             QString("游戏"));
    // The shortcut without a category is still exported, last, with its program text unexpanded.
    QCOMPARE(root.value("shortcuts").toArray().last().toObject().value("program").toString(),
             QString("%removedrive%\\old.com"));

    const std::unique_ptr<ShortcutStore> other = world.otherStore();
    const ImportSummary summary = importList(*other, path);
    // The shortcut of a deleted category brings its category back: nothing comes in unseen.
    QCOMPARE(summary.addedCategories,
             (QStringList{"游戏", "办公", "Tom's", "工具", "已删除的分类"}));
    // All five shortcuts are added, including the one whose category was missing.
    QCOMPARE(summary.addedShortcuts.size(), 5);
    QVERIFY(summary.skippedShortcuts.isEmpty());
    // The import created 已删除的分类 with picture 0 in the other store, so the source gets the same
    // category before the two stores' contents and re-exported files are compared.
    world.store.addCategory({"已删除的分类", 0});
    QCOMPARE(listContents(*other), listContents(world.store));
    // The same list writes the same file.
    QCOMPARE(listToJson(storedList(*other)), listToJson(storedList(world.store)));
}

void TestListExchange::importAddsOnlyWhatIsNew() {
    ExchangeWorld world;
    world.store.addRecords({{"工具", 1}, {"办公", 2}}, {shortCutRecord("工具", "A", "a.exe"),
                                                        shortCutRecord("办公", "B", "b.exe")});
    ListExport list;
    // 工具 already exists, so its picture 9 is ignored and the stored 1 stays. 游戏 appears twice:
    // only the first entry, with picture 5, is added, and the second entry neither adds nor
    // changes anything.
    list.categories = {{"游戏", 5}, {"工具", 9}, {"影音", 6}, {"游戏", 7}};
    // Shortcuts are matched by program. A2 is skipped because A already has a.exe. G again is
    // skipped because G, earlier in the same file, has just added g.exe. B.EXE is added next to
    // b.exe, so the match is case-sensitive.
    list.shortcuts = {shortCutRecord("工具", "A2", "a.exe"), shortCutRecord("游戏", "G", "g.exe"),
                      shortCutRecord("工具", "T", "t.exe"),
                      shortCutRecord("影音", "G again", "g.exe"),
                      shortCutRecord("办公", "B upper", "B.EXE")};
    const QString path = world.writeList(listToJson(list));

    const ImportSummary summary = importList(world.store, path);
    QCOMPARE(summary.addedCategories, (QStringList{"游戏", "影音"}));
    QCOMPARE(summary.addedShortcuts, (QStringList{"G", "T", "B upper"}));
    QCOMPARE(summary.skippedShortcuts, (QStringList{"A2", "G again"}));
    QCOMPARE(
        listContents(world.store),
        (QStringList{
            "category 工具 picture 1", "category 办公 picture 2", "category 游戏 picture 5",
            "category 影音 picture 6", "shortcut 办公 | B upper | B.EXE |  | no icon",
            "shortcut 办公 | B | b.exe |  | no icon", "shortcut 工具 | A | a.exe |  | no icon",
            "shortcut 工具 | T | t.exe |  | no icon", "shortcut 游戏 | G | g.exe |  | no icon"}));

    const QStringList merged = listContents(world.store);
    // A second import of the same file changes nothing: all five shortcuts now match an existing
    // program and are skipped.
    const ImportSummary again = importList(world.store, path);
    QVERIFY(again.addedCategories.isEmpty());
    QVERIFY(again.addedShortcuts.isEmpty());
    QCOMPARE(again.skippedShortcuts.size(), 5);
    QCOMPARE(listContents(world.store), merged);
}

// A shortcut whose category neither the file nor the list holds would be stored where no tab
// shows it: its category comes with it, after the others. A skipped one brings none.
void TestListExchange::shortCutOfAnUnknownCategoryBringsItsCategory() {
    ExchangeWorld world;
    world.store.addRecords({{"工具", 1}}, {shortCutRecord("工具", "A", "a.exe")});
    ListExport list;
    list.categories = {{"游戏", 5}};
    // 散件 is in neither the file nor the store; two shortcuts need it, but it is created only once,
    // after 游戏. 旧的 is unknown too, but its only shortcut is skipped for a.exe, so 旧的 is never
    // created.
    list.shortcuts = {shortCutRecord("散件", "S", "s.exe"), shortCutRecord("散件", "S2", "s2.exe"),
                      shortCutRecord("旧的", "A again", "a.exe"),
                      shortCutRecord("游戏", "G", "g.exe")};

    const ImportSummary summary = importList(world.store, world.writeList(listToJson(list)));
    QCOMPARE(summary.addedCategories, (QStringList{"游戏", "散件"}));
    QCOMPARE(summary.addedShortcuts, (QStringList{"S", "S2", "G"}));
    QCOMPARE(summary.skippedShortcuts, QStringList{"A again"});
    CategoryList groups;
    world.store.loadCategories(groups);
    QStringList names;
    for (const Category& group : groups)
        names << group.categoryName + " " + QString::number(group.pictureIndex);
    // A category created for a shortcut gets picture 0 and comes after the categories listed in
    // the file.
    QCOMPARE(names, (QStringList{"工具 1", "游戏 5", "散件 0"}));
}

// Each row gives how many category, added and skipped names the summary holds, and the exact text.
// The rows show that the skipped line appears only when something was skipped, and that only the
// first ten skipped names are listed, followed by 等.
void TestListExchange::summaryText_data() {
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing skipped") << 2 << 3 << 0 << "导入完成：新增2个分类、3个快捷方式。";
    QTest::newRow("two skipped") << 0 << 1 << 2
                                 << "导入完成：新增0个分类、1个快捷方式。\n"
                                    "跳过2个程序已存在的快捷方式：s1、s2。";
    QTest::newRow("many skipped, ten named")
        << 0 << 0 << 12
        << "导入完成：新增0个分类、0个快捷方式。\n"
           "跳过12个程序已存在的快捷方式：s1、s2、s3、s4、s5、s6、s7、s8、s9、s10等。";
}

void TestListExchange::summaryText() {
    QFETCH(int, groups);
    QFETCH(int, added);
    QFETCH(int, skipped);
    QFETCH(QString, text);
    ImportSummary summary;
    // Names follow the pattern g1…, a1… and s1…; only the skipped names appear in the text.
    for (int i = 1; i <= groups; ++i)
        summary.addedCategories << QStringLiteral("g%1").arg(i);
    for (int i = 1; i <= added; ++i)
        summary.addedShortcuts << QStringLiteral("a%1").arg(i);
    for (int i = 1; i <= skipped; ++i)
        summary.skippedShortcuts << QStringLiteral("s%1").arg(i);
    QCOMPARE(summary.text(), text);
}

void TestListExchange::hostileFileIsRefusedWithNothingChanged_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // Each row gives a file's content and a phrase that the error message must contain.
    const QByteArray valid = listToJson(sampleList());
    const QString notJson = "不是JSON";
    const QString notExport = "这不是KELDA导出的列表文件";
    const QString badVersion = "格式版本无效";
    const QString notInteger = "不是0到32767之间的整数";
    const QString notText = "缺少或不是文本";
    const QString notPng = "不是不大于256×256像素的有效PNG图片";
    // Empty, cut-short, plain-text and array files all fail as not JSON; the top level must be an
    // object.
    QTest::newRow("empty file") << QByteArray() << notJson;
    QTest::newRow("truncated") << valid.left(valid.size() / 2) << notJson;
    QTest::newRow("text") << QByteArray("hello") << notJson;
    QTest::newRow("top-level array") << QByteArray("[]") << notJson;
    // Valid JSON without the export marker is reported as a different kind of file, not as invalid
    // JSON.
    QTest::newRow("other JSON") << QByteArray(R"({"a": 1})") << notExport;
    QTest::newRow("format missing")
        << changedJson(setRoot("format", QJsonValue::Undefined)) << notExport;
    // A version that is missing, given as text, fractional or 0 is invalid, while 2 is reported as
    // a newer format.
    QTest::newRow("version missing")
        << changedJson(setRoot("version", QJsonValue::Undefined)) << badVersion;
    QTest::newRow("version as text") << changedJson(setRoot("version", "1")) << badVersion;
    QTest::newRow("version 1.5") << changedJson(setRoot("version", 1.5)) << badVersion;
    QTest::newRow("version 0") << changedJson(setRoot("version", 0)) << badVersion;
    QTest::newRow("newer version")
        << changedJson(setRoot("version", 2)) << "文件来自较新的格式（版本2）";
    // 1e300 lies far beyond any integer range and is still reported as a newer format, not as an
    // invalid version.
    QTest::newRow("far newer version") << changedJson(setRoot("version", 1e300)) << "较新的格式";
    QTest::newRow("categories missing")
        << changedJson(setRoot("categories", QJsonValue::Undefined)) << "缺少“categories”列表";
    QTest::newRow("categories not a list")
        << changedJson(setRoot("categories", QJsonObject())) << "缺少“categories”列表";
    QTest::newRow("shortcuts not a list")
        << changedJson(setRoot("shortcuts", "all of them")) << "缺少“shortcuts”列表";
    // Positions in the messages count from 1: entry index 1 is reported as 第2个.
    QTest::newRow("category not an object")
        << changedJson(setRoot("categories", QJsonArray{5})) << "第1个分类不是一个对象";
    QTest::newRow("category name a number")
        << changedJson(setEntry("categories", 1, "name", 7)) << "第2个分类的“name”" + notText;
    QTest::newRow("category name empty")
        << changedJson(setEntry("categories", 0, "name", "")) << "第1个分类的“name”为空";
    QTest::newRow("picture as text")
        << changedJson(setEntry("categories", 0, "picture", "3")) << notInteger;
    QTest::newRow("picture fraction")
        << changedJson(setEntry("categories", 0, "picture", 3.5)) << notInteger;
    QTest::newRow("picture negative")
        << changedJson(setEntry("categories", 0, "picture", -1)) << notInteger;
    // The first test imported picture 44 without complaint, so 45 is the first number refused.
    QTest::newRow("picture beyond the pictures")
        << changedJson(setEntry("categories", 1, "picture", 45)) << "图标编号45无效";
    QTest::newRow("program missing")
        << changedJson(setEntry("shortcuts", 1, "program", QJsonValue::Undefined))
        << "第2个快捷方式的“program”" + notText;
    QTest::newRow("program empty")
        << changedJson(setEntry("shortcuts", 2, "program", "")) << "第3个快捷方式的“program”为空";
    // A null value for parameters is refused and is not read as empty text.
    QTest::newRow("parameters null")
        << changedJson(setEntry("shortcuts", 0, "parameters", QJsonValue::Null)) << notText;
    QTest::newRow("category of a shortcut a list")
        << changedJson(setEntry("shortcuts", 0, "category", QJsonArray{"游戏"})) << notText;
    QTest::newRow("icon not base64")
        << changedJson(setEntry("shortcuts", 0, "icon", "!!not base64!!")) << "不是base64编码";
    QTest::newRow("icon not a PNG")
        << changedJson(setEntry("shortcuts", 0, "icon",
                                QString::fromLatin1(QByteArray("BM not a png").toBase64())))
        << notPng;
    // Each side is limited to 256 pixels: 300 wide fails, and so does 257 tall with a narrow
    // width.
    QTest::newRow("icon larger than 256x256")
        << changedJson(
               setEntry("shortcuts", 0, "icon",
                        QString::fromLatin1(pngBase64Of(QImage(300, 20, QImage::Format_RGB32)))))
        << notPng;
    QTest::newRow("icon taller than 256x256")
        << changedJson(
               setEntry("shortcuts", 0, "icon",
                        QString::fromLatin1(pngBase64Of(QImage(20, 257, QImage::Format_RGB32)))))
        << notPng;
    // A real PNG with its last 20 bytes removed must also be refused as an invalid PNG.
    QTest::newRow("icon cut short")
        << changedJson(setEntry(
               "shortcuts", 0, "icon",
               QString::fromLatin1(
                   QByteArray::fromBase64(pngBase64Of(alphaIcon())).chopped(20).toBase64())))
        << notPng;
    // 5000 characters is over the 4096-character limit for a text field.
    QTest::newRow("huge name") << changedJson(setEntry("shortcuts", 0, "name", QString(5000, 'x')))
                               << "超过4096个字符";
    // (1 << 20) + 4 = 1,048,580 characters of 'A', a multiple of four and so well-formed base64;
    // the error expected is about its size.
    QTest::newRow("huge icon") << changedJson(
                                      setEntry("shortcuts", 0, "icon", QString((1 << 20) + 4, 'A')))
                               << "太大";
    // This content is only a marker: the test function replaces the file with a 65 MB one.
    QTest::newRow("file over 64 MB") << QByteArray("<sparse file of 65 MB>") << "大于64 MB";
}

void TestListExchange::hostileFileIsRefusedWithNothingChanged() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    ExchangeWorld world;
    world.store.addRecords({{"工具", 1}}, {shortCutRecord("工具", "A", "a.exe", "", alphaIcon())});
    const QStringList before = listContents(world.store);
    const auto bytesBefore = tableBytes(world.store);
    const QString path = world.writeList(content);
    // 65 << 20 = 68,157,440 bytes, just over the 64 MB of 67,108,864 bytes; resize grows the file
    // without writing data into it.
    if (content == "<sparse file of 65 MB>")
        QVERIFY(QFile::resize(path, 65 << 20));

    const QString error = errorOf([&] { importList(world.store, path); });
    QVERIFY2(error.contains(reason), qPrintable(error));
    // The message names the file in native separators, states the reason, and ends by saying the
    // list was not changed.
    QVERIFY2(error.startsWith("无法导入" + QDir::toNativeSeparators(path)), qPrintable(error));
    QVERIFY2(error.endsWith("列表没有任何改动。"), qPrintable(error));
    QCOMPARE(listContents(world.store), before);
    // The raw table bytes are compared as well, so even a write that leaves the same rows visible
    // would fail the test.
    QCOMPARE(tableBytes(world.store), bytesBefore);
}

// A failure on the last row leaves no trace of the rows before it.
void TestListExchange::failingImportAddsNothing() {
    ExchangeWorld world;
    world.store.addRecords({{"工具", 1}}, {shortCutRecord("工具", "A", "a.exe")});
    // A trigger written straight into the table file aborts the insert of last.exe. The statement
    // returns no row, so rawSql gives a null QVariant.
    QCOMPARE(rawSql(world.store.dataPath + "/t_sc.dat",
                    "CREATE TRIGGER refuse BEFORE INSERT ON t_sc WHEN NEW.FileName = 'last.exe'"
                    " BEGIN SELECT RAISE(ABORT, 'the drive failed'); END"),
             QVariant());
    // Reopened because the file was changed behind the store's back.
    world.store.reopen();
    const QStringList before = listContents(world.store);
    ListExport list = sampleList();
    // last.exe goes at the end, so all the other rows have been inserted before the failure.
    list.shortcuts.append(shortCutRecord("游戏", "最后", "last.exe"));

    const QString error =
        errorOf([&] { importList(world.store, world.writeList(listToJson(list))); });
    QVERIFY2(error.contains("the drive failed"), qPrintable(error));
    // The categories and shortcuts from the rows before the failure are gone as well.
    QCOMPARE(listContents(world.store), before);
}

void TestListExchange::exportToUnwritablePlaceFails() {
    ExchangeWorld world;
    world.store.addRecords({{"工具", 1}}, {});
    // A plain file stands where the export needs a folder, so the path below cannot be created.
    const QString blocker = world.sandbox.writeFile("blocker", "a file, not a folder");
    const QString error = errorOf([&] { exportList(world.store, blocker + "/列表.json"); });
    QVERIFY2(error.startsWith("无法写入"), qPrintable(error));
    // The failed export leaves the blocking file as it was.
    QCOMPARE(fileBytes(blocker), QByteArray("a file, not a folder"));
}

// Runs without a GUI application; the tests build QImage icons but use no widgets.
QTEST_GUILESS_MAIN(TestListExchange)
#include "test_list_exchange.moc"
