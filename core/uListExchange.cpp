/*
 * Exports the stored categories, shortcuts and start counts as one JSON document, and imports such
 * a document by merging it into the store. Export gathers the list with StoredList and encodes
 * each icon as base64 PNG. It writes through QSaveFile, so the target file is replaced only on
 * commit. Import reads the file within a size bound, checks its format and version, and parses
 * each entry through EntryReader, which throws a KeldaError that names the entry. Parsing and the
 * picture-index checks all run before the store's first write in AddRecords. ImportList adds the
 * path to those errors.
 */
#include "uListExchange.h"

#include "KeldaError.h"
#include "Platform.h"
#include "uDataModule.h"
#include "uStoredPicture.h"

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

const char* const FormatName = "KELDA list";
// Bounds that no list of this program comes near; a file beyond them is refused before it
// can take the machine's memory.
constexpr qint64 MaxFileBytes = 64 << 20;
constexpr int MaxTextLength = MaxShortCutTextLength;
// Counted in base64 characters: 1 << 20 characters decode to at most 786,432 bytes, at 3 bytes per
// 4 characters.
constexpr int MaxIconBase64Length = 1 << 20;
// The names of the skipped shortcuts that the summary spells out.
constexpr int NamedSkipsInSummary = 10;

// The context of this unit's texts for translation.
struct ListExchange {
    Q_DECLARE_TR_FUNCTIONS(ListExchange)
};

QString pngBase64(const QImage& image) {
    // A null image becomes an empty string, which EntryReader::icon reads back as a null image, so
    // "no icon" survives the round trip.
    if (image.isNull())
        return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

QJsonObject groupToJson(const TQShortCutGroup& group) {
    return QJsonObject{{"name", group.GroupName}, {"picture", group.ImageIndex}};
}

QJsonObject shortCutToJson(const TQShortCut& shortCut) {
    return QJsonObject{{"category", shortCut.GroupName},
                       {"name", shortCut.DisplayName},
                       {"program", shortCut.FileName},
                       {"parameters", shortCut.Parameters},
                       {"icon", pngBase64(shortCut.IconBitmap)}};
}

// Reading one entry of the file; every fault names the entry.
class EntryReader {
public:
    EntryReader(const QJsonValue& value, const QString& entryName) : m_name(entryName) {
        if (!value.isObject())
            throw KeldaError(ListExchange::tr("%1不是一个对象").arg(m_name));
        m_object = value.toObject();
    }

    // Every field read this way must be a string of at most MaxTextLength characters; passing
    // false also refuses an empty one, as the category name and the program do.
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
        // Only a JSON number that is whole and between 0 and 32767 passes: 3 gives 3, while 2.5,
        // -1 and the string "3" are all refused.
        if (!value.isDouble() || number < 0 || number > 32767 || std::floor(number) != number)
            throw fault(key, ListExchange::tr("不是0到32767之间的整数"));
        return static_cast<int>(number);
    }

    QImage icon(const char* key) const {
        const QString text = textOfAnyLength(key);
        // An empty string means no icon. Length is checked before decoding, and
        // AbortOnBase64DecodingErrors turns stray characters into an error instead of skipping
        // them.
        if (text.isEmpty())
            return QImage();
        if (text.size() > MaxIconBase64Length)
            throw fault(key, ListExchange::tr("太大"));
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
        // An unreadable header gives an invalid size, so that case also ends in the null-image
        // fault below.
        const bool fits = size.isValid() && size.width() <= MaxStoredPictureSide &&
                          size.height() <= MaxStoredPictureSide;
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

    // Returns the error rather than throwing it, so each caller writes `throw fault(...)` and the
    // compiler sees that the path ends.
    KeldaError fault(const char* key, const QString& what) const {
        return KeldaError(ListExchange::tr("%1的“%2”%3").arg(m_name, QLatin1String(key), what));
    }

    QString m_name;
    QJsonObject m_object;
};

QJsonArray arrayOf(const QJsonObject& root, const char* key) {
    const QJsonValue value = root.value(QLatin1String(key));
    // A missing key and a value that is not an array both fail here, so the two lists are
    // required.
    if (!value.isArray())
        throw KeldaError(ListExchange::tr("缺少“%1”列表").arg(QLatin1String(key)));
    return value.toArray();
}

void checkVersion(const QJsonObject& root) {
    // The format string must match exactly. The version must be a whole number from 1 to
    // ListExportVersion: 0 and 1.5 get the invalid-version message, and a larger value gets the
    // message asking for a newer program.
    if (root.value("format").toString() != QLatin1String(FormatName))
        throw KeldaError(ListExchange::tr("这不是KELDA导出的列表文件"));
    const QJsonValue value = root.value("version");
    const double version = value.toDouble(0);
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
QByteArray ReadListFile(const QString& path) {
    const std::optional<std::string> content = platform().readRegularFile(
        path.toStdString(), std::uint64_t(MaxFileBytes), Platform::LinkRule::Follow);
    // When no content comes back, the QFileInfo tests below only choose the message; any case they
    // do not catch ends in the general read error.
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
TListExport StoredList(const Tdm& store) {
    TListExport list;
    store.LoadGroups(list.Groups);
    QList<TQShortCutList> byCategory;
    TQShortCutList withoutCategory;
    store.LoadShortCutsByCategory(list.Groups, byCategory, withoutCategory);
    // Categories keep the order LoadShortCutsByCategory returns them in, and shortcuts without a
    // stored category follow all of them.
    for (TQShortCutList& shortCuts : byCategory)
        list.ShortCuts.append(std::move(shortCuts));
    list.ShortCuts.append(std::move(withoutCategory));
    for (const TQShortCut& shortCut : list.ShortCuts) {
        const TUsage usage = store.Usage.Of(shortCut.FileName);
        // Only programs started at least once get a "starts" entry.
        if (usage.Count > 0)
            list.Usage.insert(shortCut.FileName, usage);
    }
    return list;
}

QByteArray ListToJson(const TListExport& list) {
    QJsonArray groups;
    for (const TQShortCutGroup& group : list.Groups)
        groups.append(groupToJson(group));
    QJsonArray shortCuts;
    for (const TQShortCut& shortCut : list.ShortCuts)
        shortCuts.append(shortCutToJson(shortCut));
    // These keys are the ones ListFromJson and checkVersion read back.
    const QJsonObject root{{"format", FormatName},
                           {"version", ListExportVersion},
                           {"categories", groups},
                           {"shortcuts", shortCuts},
                           {"starts", UsageToJson(list.Usage)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

TListExport ListFromJson(const QByteArray& json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A truncated file fails to parse and gets this message rather than a partial list.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw KeldaError(ListExchange::tr("这不是KELDA导出的列表文件（文件不完整或不是JSON）"));
    const QJsonObject root = document.object();
    checkVersion(root);
    TListExport list;
    const QJsonArray groups = arrayOf(root, "categories");
    for (int i = 0; i < groups.size(); ++i) {
        const EntryReader entry(groups.at(i), ListExchange::tr("第%1个分类").arg(i + 1));
        TQShortCutGroup group;
        group.GroupName = entry.text("name", false);
        group.ImageIndex = entry.integer("picture");
        list.Groups.append(group);
    }
    const QJsonArray shortCuts = arrayOf(root, "shortcuts");
    for (int i = 0; i < shortCuts.size(); ++i) {
        const EntryReader entry(shortCuts.at(i), ListExchange::tr("第%1个快捷方式").arg(i + 1));
        TQShortCut shortCut;
        shortCut.GroupName = entry.text("category");
        shortCut.DisplayName = entry.text("name");
        shortCut.FileName = entry.text("program", false);
        shortCut.Parameters = entry.text("parameters");
        shortCut.IconBitmap = entry.icon("icon");
        list.ShortCuts.append(shortCut);
    }
    // Unlike the two lists, a missing or non-array "starts" is not an error, because toArray()
    // yields an empty array.
    list.Usage = UsageFromJson(root.value("starts").toArray());
    return list;
}

QString TImportSummary::Text() const {
    QString text = ListExchange::tr("导入完成：新增%1个分类、%2个快捷方式。")
                       .arg(AddedGroups.size())
                       .arg(AddedShortCuts.size());
    if (SkippedShortCuts.isEmpty())
        return text;
    QStringList named = SkippedShortCuts.mid(0, NamedSkipsInSummary);
    QString names = named.join(ListExchange::tr("、"));
    if (SkippedShortCuts.size() > named.size())
        names += ListExchange::tr("等");
    return text + "\n" +
           ListExchange::tr("跳过%1个程序已存在的快捷方式：%2。")
               .arg(SkippedShortCuts.size())
               .arg(names);
}

TImportSummary MergeList(Tdm& store, const TListExport& list) {
    for (const TQShortCutGroup& group : list.Groups) {
        // ImageIndex is already non-negative from EntryReader::integer, so only the upper bound
        // against the store's picture list is left; this check runs before any write.
        if (group.ImageIndex >= store.ImageList1.Count())
            throw KeldaError(ListExchange::tr("分类“%1”的图标编号%2无效")
                                 .arg(group.GroupName)
                                 .arg(group.ImageIndex));
    }
    TImportSummary summary;
    TQShortCutGroupList stored;
    store.LoadGroups(stored);
    QSet<QString> groupNames;
    for (const TQShortCutGroup& group : stored)
        groupNames.insert(group.GroupName);
    TQShortCutGroupList newGroups;
    for (const TQShortCutGroup& group : list.Groups) {
        // Categories match by exact name. An existing name keeps its stored picture, and when a
        // name repeats in the file, only its first entry is added.
        if (groupNames.contains(group.GroupName))
            continue;
        groupNames.insert(group.GroupName);
        newGroups.append(group);
        summary.AddedGroups.append(group.GroupName);
    }
    QSet<QString> newPrograms;
    TQShortCutList newShortCuts;
    for (const TQShortCut& shortCut : list.ShortCuts) {
        // Programs match by their exact FileName text, and the first entry wins. Each skip is
        // reported by its display name, so a repeat within the file counts as skipped too.
        if (newPrograms.contains(shortCut.FileName) || store.ShortCutExists(shortCut.FileName)) {
            summary.SkippedShortCuts.append(shortCut.DisplayName);
            continue;
        }
        newPrograms.insert(shortCut.FileName);
        newShortCuts.append(shortCut);
        summary.AddedShortCuts.append(shortCut.DisplayName);
        // A shortcut of a category that neither the file nor the list holds would be stored
        // where no tab shows it: its category is made, with the first picture.
        if (!groupNames.contains(shortCut.GroupName)) {
            groupNames.insert(shortCut.GroupName);
            // A category made this way gets picture 0.
            newGroups.append(TQShortCutGroup{shortCut.GroupName, 0});
            summary.AddedGroups.append(shortCut.GroupName);
        }
    }
    // Groups and shortcuts go to the store in one call.
    store.AddRecords(newGroups, newShortCuts);
    QHash<QString, TUsage> newUsage;
    // Start counts from the file are passed on only for programs added by this import; the file's
    // counts for skipped programs are dropped.
    for (const QString& program : newPrograms) {
        if (list.Usage.contains(program))
            newUsage.insert(program, list.Usage.value(program));
    }
    store.Usage.AddMissing(newUsage);
    return summary;
}

void ExportList(const Tdm& store, const QString& path) {
    const QByteArray json = ListToJson(StoredList(store));
    QSaveFile file(path);
    // Any failed step, whether open, a short write or commit, leaves the existing file in place
    // and reports the error string of the step that failed.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        throw KeldaError(ListExchange::tr("无法写入%1：%2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
}

TImportSummary ImportList(Tdm& store, const QString& path) {
    const QString shownPath = QDir::toNativeSeparators(path);
    try {
        // Reading, parsing and merging run in that order, so a read or parse fault stops the
        // import before the store is touched.
        return MergeList(store, ListFromJson(ReadListFile(path)));
    } catch (const TStoreDamaged&) {
        // Caught first and rethrown as is, so it never receives the path and "no changes" wrapping
        // below.
        throw; // the list's own damage, told with its offer to restore
    } catch (const KeldaError& error) {
        throw KeldaError(ListExchange::tr("无法导入%1：%2。\n列表没有任何改动。")
                             .arg(shownPath, QString::fromUtf8(error.what())));
    }
}
