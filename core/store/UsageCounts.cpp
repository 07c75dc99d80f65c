/*
 * Keeps per-program start counts in memory, loads them from a small JSON file and writes them back
 * after every change. load checks the file through parsedFile and usageFromJson, and moves a file
 * it cannot use aside instead of overwriting it. countStart, forget and addMissing change the hash
 * and call save, which writes a copy on an asynchronous task. Any later load or save, and the
 * destructor, first wait for that write through finishSaving. m_revision rises on every load and
 * every save call.
 */
#include "UsageCounts.h"

#include "Platform.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const char* const FormatName = "KELDA usage";
constexpr int FormatVersion = 1;
// Far above the starts of any list; a larger file is not this program's.
constexpr std::size_t MaxFileBytes = 16 << 20;
const char* const AsideTimeFormat = "yyyy-MM-dd_HH-mm-ss";

// The counts of a file of this program's form; nothing for anything else.
std::optional<QHash<QString, Usage>> parsedFile(const std::string& content) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(content), &error);
    const QJsonObject object = document.object();
    // A parse error, a missing or different format text or version, or "starts" that is not an
    // array rejects the whole file. A failed parse gives a null document, whose empty object makes
    // these reads harmless.
    if (error.error != QJsonParseError::NoError ||
        object.value("format").toString() != FormatName ||
        object.value("version").toInt() != FormatVersion || !object.value("starts").isArray())
        return std::nullopt;
    // Single entries that fail the checks in usageFromJson are dropped without rejecting the file.
    return usageFromJson(object.value("starts").toArray());
}

} // namespace

bool moreUsed(const Usage& a, const Usage& b) {
    // Example: {count 3, lastStart 100} ranks before {2, 500}, and of {3, 100} and {3, 200} the
    // second comes first. When both fields are equal neither is more used, so a stable sort keeps
    // the input order.
    if (a.count != b.count)
        return a.count > b.count;
    return a.lastStart > b.lastStart;
}

UsageCounts::~UsageCounts() {
    finishSaving();
}

void UsageCounts::finishSaving() {
    if (m_saving.valid())
        m_saving.wait();
}

void UsageCounts::load(const QString& path) {
    // A pending write is finished first, so the file read below is never one that is still being
    // replaced.
    finishSaving();
    ++m_revision;
    m_path = path;
    m_damagedCopy.clear();
    m_counts.clear();
    // The read is limited to MaxFileBytes. A missing file just leaves the counts empty. Any other
    // state except Read, and content that does not parse, makes the file get moved aside while the
    // counts stay empty.
    const Platform::SmallFile file = platform().readSmallFile(path.toStdString(), MaxFileBytes);
    if (file.state == Platform::SmallFile::State::Missing)
        return;
    std::optional<QHash<QString, Usage>> counts;
    if (file.state == Platform::SmallFile::State::Read)
        counts = parsedFile(file.content);
    if (counts)
        m_counts = std::move(*counts);
    else
        keepDamagedAside();
}

// Renamed, never deleted or followed: a link is moved as the link it is.
void UsageCounts::keepDamagedAside() {
    QDateTime time = QDateTime::currentDateTime();
    const auto aside = [&] { return m_path + ".damaged-" + time.toString(AsideTimeFormat); };
    // exists() follows a link, so a dangling link at the candidate name would read as absent;
    // isSymLink catches that case. Each name already taken moves the stamp on by one second.
    while (QFileInfo(aside()).exists() || QFileInfo(aside()).isSymLink())
        time = time.addSecs(1);
    // If the rename fails, the file stays where it is and m_damagedCopy stays empty.
    if (QFile::rename(m_path, aside()))
        m_damagedCopy = aside();
}

void UsageCounts::countStart(const QString& fileName) {
    // operator[] creates a zeroed entry for a program not yet counted, so its first start gives
    // count 1.
    Usage& usage = m_counts[fileName];
    ++usage.count;
    usage.lastStart = QDateTime::currentSecsSinceEpoch();
    save();
}

void UsageCounts::forget(const QString& fileName) {
    // Removing a name that is not counted changes nothing and writes nothing.
    if (m_counts.remove(fileName))
        save();
}

void UsageCounts::addMissing(const QHash<QString, Usage>& counts) {
    bool added = false;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        // Existing counts always win: an imported entry for a program already counted is ignored,
        // and save runs only when something was added.
        if (!m_counts.contains(count.key())) {
            m_counts.insert(count.key(), count.value());
            added = true;
        }
    }
    if (added)
        save();
}

QStringList UsageCounts::mostUsed(const QStringList& fileNames, int limit) const {
    QStringList used;
    for (const QString& fileName : fileNames) {
        // Names without starts are left out, and a name given twice is ranked only once.
        if (m_counts.value(fileName).count > 0 && !used.contains(fileName))
            used.append(fileName);
    }
    std::stable_sort(used.begin(), used.end(), [this](const QString& a, const QString& b) {
        return moreUsed(m_counts.value(a), m_counts.value(b));
    });
    return used.mid(0, limit);
}

// A damaged file kept aside is not overwritten: only m_path is replaced, in one step.
// The text is made and written beside the interface, from a copy of the counts (shared until
// the next count changes them).
void UsageCounts::save() {
    // The revision moves even without a path, so a ranking still notices the change made in
    // memory.
    ++m_revision;
    if (m_path.isEmpty())
        return;
    // Only one write is in flight: the previous one is joined before the next starts, so writes
    // reach the file in the order of the changes.
    finishSaving();
    m_saving = std::async(std::launch::async, [path = m_path, counts = m_counts] {
        const QJsonObject object{
            {"format", FormatName}, {"version", FormatVersion}, {"starts", usageToJson(counts)}};
        const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
        QSaveFile file(path);
        // QSaveFile replaces the file only on commit. A failed open or a short write discards the
        // new text and leaves the old file as it was.
        if (file.open(QIODevice::WriteOnly) && file.write(json) == json.size())
            file.commit();
    });
}

QJsonArray usageToJson(const QHash<QString, Usage>& counts) {
    QJsonArray starts;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        starts.append(QJsonObject{{"program", count.key()},
                                  {"count", count.value().count},
                                  {"last", double(count.value().lastStart)}});
    return starts;
}

QHash<QString, Usage> usageFromJson(const QJsonArray& starts) {
    QHash<QString, Usage> counts;
    for (const QJsonValue& entry : starts) {
        const QJsonObject object = entry.toObject();
        const QString program = object.value("program").toString();
        const double count = object.value("count").toDouble(0);
        const double last = object.value("last").toDouble(0);
        // Example: a count of 0 or 2.5, or a last of -1, drops the entry. A missing "count" reads
        // as 0 and is dropped, while a missing "last" reads as 0 and is kept.
        if (program.isEmpty() || count < 1 || count > 1e9 || count != std::floor(count) ||
            last < 0 || last > 1e13)
            continue;
        // A program listed twice keeps its later accepted entry, because insert replaces the
        // earlier one.
        counts.insert(program, {int(count), qint64(last)});
    }
    return counts;
}
