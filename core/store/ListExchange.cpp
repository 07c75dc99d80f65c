/*
 * Turns the store's categories, shortcuts and start counts into a versioned JSON list file, and
 * merges such a file back into a store. Export runs storedList, then listToJson, then a QSaveFile
 * write in exportList. Import runs readListFile, then listFromJson, which checks the format and
 * version and reads each entry through EntryReader's checks of type, length and icon, then
 * mergeList, which adds only categories and programs the store lacks and reports them in an
 * ImportSummary. Faults in the file are found by listFromJson or by mergeList's picture check,
 * before mergeList writes to the store.
 */
#include "ListExchange.h"

#include "KeldaError.h"
#include "Platform.h"
#include "ShortcutStore.h"
#include "StoredPicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <cmath>
#include <optional>
#include <string>

namespace {

// checkVersion compares the file's "format" value against this text exactly; any other value is
// refused as not a list file.
const char* const FormatName = "KELDA list";
// Bounds that no list of this program comes near; a file beyond them is refused before it
// can take the machine's memory.
constexpr qint64 MaxFileBytes = 64 << 20;
constexpr int MaxTextLength = MaxShortCutTextLength;
// Counted in base64 characters, so the decoded PNG is at most 786432 bytes (1048576 × 3 / 4).
constexpr int MaxIconBase64Length = 1 << 20;
// The names of the skipped shortcuts that the summary spells out.
constexpr int NamedSkipsInSummary = 10;

// The context of this unit's texts for translation.
struct ListExchange {
    Q_DECLARE_TR_FUNCTIONS(ListExchange)
};

// A null image becomes an empty string, which EntryReader::icon reads back as no icon.
QString pngBase64(const QImage& image) {
    if (image.isNull())
        return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// The picture is stored as an index; mergeList checks it against store.categoryPictures on import.
QJsonObject groupToJson(const Category& group) {
    return QJsonObject{{"name", group.categoryName}, {"picture", group.pictureIndex}};
}

QJsonObject shortCutToJson(const Shortcut& shortCut) {
    return QJsonObject{{"category", shortCut.categoryName},
                       {"name", shortCut.displayName},
                       {"program", shortCut.fileName},
                       {"parameters", shortCut.parameters},
                       {"icon", pngBase64(shortCut.icon)}};
}

// Reading one entry of the file; every fault names the entry.
class EntryReader {
public:
    // Anything but a JSON object throws here, so every getter below reads from an object.
    EntryReader(const QJsonValue& value, const QString& entryName) : m_name(entryName) {
        if (!value.isObject())
            throw KeldaError(ListExchange::tr("%1不是一个对象").arg(m_name));
        m_object = value.toObject();
    }

    // The length bound is checked before emptiness, and a missing key or a non-string value throws
    // in textOfAnyLength, so a default never stands in for a bad entry.
    QString text(const char* key, bool mayBeEmpty = true) const {
        const QString text = textOfAnyLength(key);
        if (text.size() > MaxTextLength)
            throw fault(key, ListExchange::tr("超过%1个字符").arg(MaxTextLength));
        if (!mayBeEmpty && text.isEmpty())
            throw fault(key, ListExchange::tr("为空"));
        return text;
    }

    int integer(const char* key) const {
        const QJsonValue value = m_object.value(QLatin1String(key));
        const double number = value.toDouble(-1);
        if (!value.isDouble() || number < 0 || number > 32767 || std::floor(number) != number)
            throw fault(key, ListExchange::tr("不是0到32767之间的整数"));
        return static_cast<int>(number);
    }

    QImage icon(const char* key) const {
        const QString text = textOfAnyLength(key);
        // An empty string is the export's form for a shortcut without an icon.
        if (text.isEmpty())
            return QImage();
        if (text.size() > MaxIconBase64Length)
            throw fault(key, ListExchange::tr("太大"));
        // With AbortOnBase64DecodingErrors the result converts to false on a bad character instead
        // of silently skipping it.
        const auto decoded = QByteArray::fromBase64Encoding(
            text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw fault(key, ListExchange::tr("不是base64编码"));
        QBuffer buffer;
        buffer.setData(*decoded);
        QImageReader reader(&buffer, "PNG");
        // The size is read from the header first, so a picture that claims to be huge is
        // refused before its pixels are allocated.
        const QSize size = reader.size();
        // An invalid size, as from data that is not a PNG, is refused along with oversized sides.
        const bool fits = size.isValid() && size.width() <= MaxStoredPictureSide &&
                          size.height() <= MaxStoredPictureSide;
        // A picture that fits but fails to decode also gives a null image, so both cases end in
        // the same fault.
        const QImage image = fits ? reader.read() : QImage();
        if (image.isNull())
            throw fault(
                key,
                ListExchange::tr("不是不大于%1×%1像素的有效PNG图片").arg(MaxStoredPictureSide));
        return image;
    }

private:
    QString textOfAnyLength(const char* key) const {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isString())
            throw fault(key, ListExchange::tr("缺少或不是文本"));
        return value.toString();
    }

    // The message joins the entry name, the key in quotes and the problem, so a fault points to
    // one field of one numbered entry.
    KeldaError fault(const char* key, const QString& what) const {
        return KeldaError(ListExchange::tr("%1的“%2”%3").arg(m_name, QLatin1String(key), what));
    }

    QString m_name;
    QJsonObject m_object;
};

// An empty array is accepted; only a missing key or a value of another type throws.
QJsonArray arrayOf(const QJsonObject& root, const char* key) {
    const QJsonValue value = root.value(QLatin1String(key));
    if (!value.isArray())
        throw KeldaError(ListExchange::tr("缺少“%1”列表").arg(QLatin1String(key)));
    return value.toArray();
}

void checkVersion(const QJsonObject& root) {
    if (root.value("format").toString() != QLatin1String(FormatName))
        throw KeldaError(ListExchange::tr("这不是KELDA导出的列表文件"));
    const QJsonValue value = root.value("version");
    const double version = value.toDouble(0);
    // The version must be a JSON number that is a whole number of at least 1: 1.5, 0 and the text
    // "1" are refused. A newer version gets its own message that names both versions.
    if (!value.isDouble() || version < 1 || std::floor(version) != version)
        throw KeldaError(ListExchange::tr("文件的格式版本无效"));
    if (version > ListExportVersion)
        throw KeldaError(
            ListExchange::tr(
                "文件来自较新的格式（版本%1），本程序只能读取版本%2及以前的格式，请用较新的"
                "KELDA导入")
                .arg(version)
                .arg(ListExportVersion));
}

// The file the user chose, read whole: a link the user named is followed, but anything other
// than a regular file (a FIFO, a device) is refused without waiting on it, and so is a file
// beyond the bound.
QByteArray readListFile(const QString& path) {
    // readRegularFile returns no content for every kind of failure, so the cause is looked up
    // afterwards with QFileInfo; when none of the checked causes holds, a general read fault is
    // thrown.
    const std::optional<std::string> content = platform().readRegularFile(
        path.toStdString(), std::uint64_t(MaxFileBytes), Platform::LinkRule::Follow);
    if (content)
        return QByteArray::fromStdString(*content);
    const QFileInfo info(path);
    if (!info.exists())
        throw KeldaError(ListExchange::tr("文件不存在"));
    if (!info.isFile())
        throw KeldaError(ListExchange::tr("不是普通文件（可能是文件夹、管道或设备）"));
    if (info.size() > MaxFileBytes)
        throw KeldaError(
            ListExchange::tr("文件大于%1 MB，不是KELDA导出的列表").arg(MaxFileBytes >> 20));
    throw KeldaError(ListExchange::tr("无法读取文件"));
}

} // namespace

// The shortcuts in tab order, those of deleted categories last.
ListExport storedList(const ShortcutStore& store) {
    ListExport list;
    store.loadCategories(list.categories);
    QList<ShortcutList> byCategory;
    ShortcutList withoutCategory;
    store.loadShortcutsByCategory(list.categories, byCategory, withoutCategory);
    for (ShortcutList& shortCuts : byCategory)
        list.shortcuts.append(std::move(shortCuts));
    list.shortcuts.append(std::move(withoutCategory));
    // Only programs started at least once get an entry, keyed by program path, so shortcuts
    // sharing a program share one entry.
    for (const Shortcut& shortCut : list.shortcuts) {
        const Usage usage = store.usage.usageOf(shortCut.fileName);
        if (usage.count > 0)
            list.usage.insert(shortCut.fileName, usage);
    }
    return list;
}

QByteArray listToJson(const ListExport& list) {
    QJsonArray groups;
    for (const Category& group : list.categories)
        groups.append(groupToJson(group));
    QJsonArray shortCuts;
    for (const Shortcut& shortCut : list.shortcuts)
        shortCuts.append(shortCutToJson(shortCut));
    const QJsonObject root{{"format", FormatName},
                           {"version", ListExportVersion},
                           {"categories", groups},
                           {"shortcuts", shortCuts},
                           {"starts", usageToJson(list.usage)}};
    // The file is written indented, while listFromJson accepts any valid JSON layout.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

ListExport listFromJson(const QByteArray& json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A truncated file and a root that is an array instead of an object get the same message.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw KeldaError(ListExchange::tr("这不是KELDA导出的列表文件（文件不完整或不是JSON）"));
    const QJsonObject root = document.object();
    checkVersion(root);
    ListExport list;
    const QJsonArray groups = arrayOf(root, "categories");
    // Entries are numbered from 1 in messages (i + 1), and the first faulty entry stops the whole
    // read.
    for (int i = 0; i < groups.size(); ++i) {
        const EntryReader entry(groups.at(i), ListExchange::tr("第%1个分类").arg(i + 1));
        Category group;
        // A category needs a name and a shortcut needs a program; a shortcut's category, name and
        // parameters may be empty.
        group.categoryName = entry.text("name", false);
        group.pictureIndex = entry.integer("picture");
        list.categories.append(group);
    }
    const QJsonArray shortCuts = arrayOf(root, "shortcuts");
    for (int i = 0; i < shortCuts.size(); ++i) {
        const EntryReader entry(shortCuts.at(i), ListExchange::tr("第%1个快捷方式").arg(i + 1));
        Shortcut shortCut;
        shortCut.categoryName = entry.text("category");
        shortCut.displayName = entry.text("name");
        shortCut.fileName = entry.text("program", false);
        shortCut.parameters = entry.text("parameters");
        shortCut.icon = entry.icon("icon");
        list.shortcuts.append(shortCut);
    }
    // Unlike the two lists, "starts" may be missing: toArray of a missing or non-array value is an
    // empty array.
    list.usage = usageFromJson(root.value("starts").toArray());
    return list;
}

QString ImportSummary::text() const {
    QString text = ListExchange::tr("导入完成：新增%1个分类、%2个快捷方式。")
                       .arg(addedCategories.size())
                       .arg(addedShortcuts.size());
    if (skippedShortcuts.isEmpty())
        return text;
    // At most ten names are spelled out: with 13 skipped, the count shows 13, ten names are joined
    // and the "etc." suffix follows.
    QStringList named = skippedShortcuts.mid(0, NamedSkipsInSummary);
    QString names = named.join(ListExchange::tr("、"));
    if (skippedShortcuts.size() > named.size())
        names += ListExchange::tr("等");
    return text + "\n" +
           ListExchange::tr("跳过%1个程序已存在的快捷方式：%2。")
               .arg(skippedShortcuts.size())
               .arg(names);
}

ImportSummary mergeList(ShortcutStore& store, const ListExport& list) {
    // Every picture index is checked before the store is read or written, so a bad index leaves
    // the store untouched.
    for (const Category& group : list.categories) {
        if (group.pictureIndex >= store.categoryPictures.count())
            throw KeldaError(ListExchange::tr("分类“%1”的图标编号%2无效")
                                 .arg(group.categoryName)
                                 .arg(group.pictureIndex));
    }
    ImportSummary summary;
    CategoryList stored;
    store.loadCategories(stored);
    QSet<QString> groupNames;
    for (const Category& group : stored)
        groupNames.insert(group.categoryName);
    CategoryList newGroups;
    // A category already stored, or listed earlier in the same file, is passed over silently and
    // not counted in the summary.
    for (const Category& group : list.categories) {
        if (groupNames.contains(group.categoryName))
            continue;
        groupNames.insert(group.categoryName);
        newGroups.append(group);
        summary.addedCategories.append(group.categoryName);
    }
    QSet<QString> newPrograms;
    ShortcutList newShortCuts;
    for (const Shortcut& shortCut : list.shortcuts) {
        // Programs are matched by exact fileName; one already in the store or earlier in this file
        // is skipped and reported by display name.
        if (newPrograms.contains(shortCut.fileName) || store.shortcutExists(shortCut.fileName)) {
            summary.skippedShortcuts.append(shortCut.displayName);
            continue;
        }
        newPrograms.insert(shortCut.fileName);
        newShortCuts.append(shortCut);
        summary.addedShortcuts.append(shortCut.displayName);
        // A shortcut of a category that neither the file nor the list holds would be stored
        // where no tab shows it: its category is made, with the first picture.
        if (!groupNames.contains(shortCut.categoryName)) {
            groupNames.insert(shortCut.categoryName);
            // The made category takes picture index 0.
            newGroups.append(Category{shortCut.categoryName, 0});
            summary.addedCategories.append(shortCut.categoryName);
        }
    }
    // The store is written once, after every category and shortcut has been decided.
    store.addRecords(newGroups, newShortCuts);
    QHash<QString, Usage> newUsage;
    // Start counts are taken only for programs added now; those of skipped shortcuts are not
    // passed on.
    for (const QString& program : newPrograms) {
        if (list.usage.contains(program))
            newUsage.insert(program, list.usage.value(program));
    }
    store.usage.addMissing(newUsage);
    return summary;
}

void exportList(const ShortcutStore& store, const QString& path) {
    const QByteArray json = listToJson(storedList(store));
    // QSaveFile leaves an existing file at path unchanged unless commit succeeds.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        throw KeldaError(ListExchange::tr("无法写入%1：%2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
}

ImportSummary importList(ShortcutStore& store, const QString& path) {
    const QString shownPath = QDir::toNativeSeparators(path);
    try {
        // StoreDamaged is rethrown as it is, not wrapped in the import message; every other
        // KeldaError gets the shown path and the note that the list was not changed.
        return mergeList(store, listFromJson(readListFile(path)));
    } catch (const StoreDamaged&) {
        throw; // the list's own damage, told with its offer to restore
    } catch (const KeldaError& error) {
        throw KeldaError(ListExchange::tr("无法导入%1：%2。\n列表没有任何改动。")
                             .arg(shownPath, QString::fromUtf8(error.what())));
    }
}
