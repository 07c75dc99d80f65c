/*
 * Records how often each program was started and when it last started, loaded from and saved to a
 * JSON file. Load reads the file whole and parses it with ParsedFile; a file that is there but not
 * of this form is renamed aside, and counting starts from an empty table. CountStart, Forget and
 * AddMissing change the table in memory and call Save, which writes a copy of it on a background
 * task. Save, Load and the destructor each wait for the previous write first, so one write runs at
 * a time. MostUsed ranks programs by count, then by last start.
 */
#include "uUsage.h"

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

// A file must carry this name and version, or it is treated as damaged.
const char* const FormatName = "KELDA usage";
constexpr int FormatVersion = 1;
// Far above the starts of any list; a larger file is not this program's.
constexpr std::size_t MaxFileBytes = 16 << 20;
const char* const AsideTimeFormat = "yyyy-MM-dd_HH-mm-ss";

// The counts of a file of this program's form; nothing for anything else.
std::optional<QHash<QString, TUsage>> ParsedFile(const std::string& content) {
    // document.object() is empty for an invalid document, so the format checks simply fail there.
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(content), &error);
    const QJsonObject object = document.object();
    if (error.error != QJsonParseError::NoError ||
        object.value("format").toString() != FormatName ||
        object.value("version").toInt() != FormatVersion || !object.value("starts").isArray())
        return std::nullopt;
    return UsageFromJson(object.value("starts").toArray());
}

} // namespace

// Higher count first; a tie goes to the later start, so {3, 100} ranks before {3, 50}.
bool MoreUsed(const TUsage& a, const TUsage& b) {
    if (a.Count != b.Count)
        return a.Count > b.Count;
    return a.LastStart > b.LastStart;
}

TUsageCounts::~TUsageCounts() {
    // Waits so no background write outlives the object.
    FinishSaving();
}

void TUsageCounts::FinishSaving() {
    if (m_saving.valid())
        m_saving.wait();
}

void TUsageCounts::Load(const QString& path) {
    FinishSaving();
    ++m_revision;
    m_path = path;
    m_damagedCopy.clear();
    m_counts.clear();
    const Platform::SmallFile file = platform().readSmallFile(path.toStdString(), MaxFileBytes);
    // A missing file means an empty table and nothing set aside; the next Save creates the file.
    if (file.state == Platform::SmallFile::State::Missing)
        return;
    std::optional<QHash<QString, TUsage>> counts;
    // A file that is too large or cannot be read leaves counts empty and is set aside like bad
    // JSON.
    if (file.state == Platform::SmallFile::State::Read)
        counts = ParsedFile(file.content);
    if (counts)
        m_counts = std::move(*counts);
    else
        KeepDamagedAside();
}

// Renamed, never deleted or followed: a link is moved as the link it is.
void TUsageCounts::KeepDamagedAside() {
    QDateTime time = QDateTime::currentDateTime();
    const auto aside = [&] { return m_path + ".damaged-" + time.toString(AsideTimeFormat); };
    // exists() follows links and calls a dangling link absent, so isSymLink() is checked too; when
    // a name is taken, the next second's name is tried.
    while (QFileInfo(aside()).exists() || QFileInfo(aside()).isSymLink())
        time = time.addSecs(1);
    // m_damagedCopy is set only when the rename succeeds.
    if (QFile::rename(m_path, aside()))
        m_damagedCopy = aside();
}

void TUsageCounts::CountStart(const QString& fileName) {
    // A new program gets a zero entry here before it is counted.
    TUsage& usage = m_counts[fileName];
    ++usage.Count;
    usage.LastStart = QDateTime::currentSecsSinceEpoch();
    Save();
}

void TUsageCounts::Forget(const QString& fileName) {
    // Saves only when an entry was actually removed.
    if (m_counts.remove(fileName))
        Save();
}

void TUsageCounts::AddMissing(const QHash<QString, TUsage>& counts) {
    bool added = false;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        if (!m_counts.contains(count.key())) {
            m_counts.insert(count.key(), count.value());
            added = true;
        }
    }
    if (added)
        Save();
}

QStringList TUsageCounts::MostUsed(const QStringList& fileNames, int limit) const {
    QStringList used;
    for (const QString& fileName : fileNames) {
        // Keeps programs with at least one start and drops repeated names.
        if (m_counts.value(fileName).Count > 0 && !used.contains(fileName))
            used.append(fileName);
    }
    // A stable sort keeps the caller's order among equal usages.
    std::stable_sort(used.begin(), used.end(), [this](const QString& a, const QString& b) {
        return MoreUsed(m_counts.value(a), m_counts.value(b));
    });
    // A limit beyond the list's size returns every entry.
    return used.mid(0, limit);
}

// A damaged file kept aside is not overwritten: only m_path is replaced, in one step.
// The text is made and written beside the interface, from a copy of the counts (shared until
// the next count changes them).
void TUsageCounts::Save() {
    ++m_revision;
    // Before a path is loaded, nothing is written.
    if (m_path.isEmpty())
        return;
    // Waiting for the previous write keeps writes in order, so an older table never lands after a
    // newer one.
    FinishSaving();
    m_saving = std::async(std::launch::async, [path = m_path, counts = m_counts] {
        const QJsonObject object{
            {"format", FormatName}, {"version", FormatVersion}, {"starts", UsageToJson(counts)}};
        const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
        QSaveFile file(path);
        // A failed open or short write leaves the old file in place, and nothing is reported.
        if (file.open(QIODevice::WriteOnly) && file.write(json) == json.size())
            file.commit();
    });
}

QJsonArray UsageToJson(const QHash<QString, TUsage>& counts) {
    QJsonArray starts;
    // LastStart is stored as a double because JSON numbers are doubles.
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        starts.append(QJsonObject{{"program", count.key()},
                                  {"count", count.value().Count},
                                  {"last", double(count.value().LastStart)}});
    return starts;
}

QHash<QString, TUsage> UsageFromJson(const QJsonArray& starts) {
    QHash<QString, TUsage> counts;
    for (const QJsonValue& entry : starts) {
        const QJsonObject object = entry.toObject();
        const QString program = object.value("program").toString();
        const double count = object.value("count").toDouble(0);
        const double last = object.value("last").toDouble(0);
        // Drops entries with an empty name, a count below 1, above 1e9 or fractional (2.5 is
        // skipped), or a time outside 0 to 1e13; missing fields read as 0 and are dropped.
        if (program.isEmpty() || count < 1 || count > 1e9 || count != std::floor(count) ||
            last < 0 || last > 1e13)
            continue;
        // The count fits an int, since it is at most 1e9.
        counts.insert(program, {int(count), qint64(last)});
    }
    return counts;
}
