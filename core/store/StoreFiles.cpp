/*
 * Describes the two table files and holds helpers shared by the store and its backups: engine
 * errors classified by SQLite result code, unique connection names, a bounded read of small JSON
 * files, and completion of an interrupted restore. finishInterruptedRestore reads the marker a
 * restore writes last. For each table it names, the current file and its journal are moved aside,
 * then the restore copy is renamed into place. The marker is removed only after every rename
 * succeeded.
 */
#include "StoreFiles.h"

#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

// Binary collation: names and paths compare exactly, letter case included.
const StoreTableFile ShortcutTableFile{
    "sc", "t_sc.dat", "t_sc",
    "CREATE TABLE sc.t_sc (ShortCutGroupName TEXT, SCTEXT TEXT,"
    " FileName TEXT NOT NULL COLLATE BINARY PRIMARY KEY, Parameters TEXT, FICON BLOB)",
    "ShortCutGroupName,SCTEXT,FileName,Parameters,FICON"};
const StoreTableFile CategoryTableFile{
    "scg", "t_scg.dat", "t_scg",
    "CREATE TABLE scg.t_scg (groupindex INTEGER,"
    " groupname TEXT NOT NULL COLLATE BINARY PRIMARY KEY, imageindex INTEGER)",
    "groupindex,groupname,imageindex"};

QString engineText(const QSqlError& error) {
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

namespace {

// SQLite's primary result codes; an extended code carries the primary one in its low byte.
EngineFault faultOfCode(int code) {
    // Only the low byte decides the kind, so for example 517 & 0xff = 5 gives Busy.
    switch (code & 0xff) {
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return EngineFault::Damaged;
    case 3:  // SQLITE_PERM
    case 8:  // SQLITE_READONLY
    case 14: // SQLITE_CANTOPEN: no journal can be made beside the file
        return EngineFault::ReadOnly;
    case 13: // SQLITE_FULL
        return EngineFault::Full;
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return EngineFault::Busy;
    default:
        return EngineFault::Other;
    }
}

} // namespace

EngineError::EngineError(const QSqlError& error)
    : KeldaError(engineText(error)), m_fault(faultOfCode(error.nativeErrorCode().toInt())) {}

QString nextConnectionName(const QString& prefix) {
    // A static atomic counter gives distinct numbers to callers on any thread; the first name is
    // the prefix followed by 1.
    static std::atomic<int> counter{0};
    return prefix + QString::number(++counter);
}

QStringList tableFileNames() {
    return {QString::fromLatin1(ShortcutTableFile.fileName),
            QString::fromLatin1(CategoryTableFile.fileName)};
}

QJsonObject readSmallJsonObject(const QString& path) {
    // A state or marker file is a few hundred bytes; anything larger was not written here.
    constexpr std::uint64_t MaxSmallFileBytes = 64 * 1024;
    const std::optional<std::string> content = platform().readRegularFile(
        path.toStdString(), MaxSmallFileBytes, Platform::LinkRule::Refuse);
    // A missing, refused or oversized file gives an empty object; so does text that is not JSON or
    // whose top level is an array, through object().
    if (!content)
        return QJsonObject();
    return QJsonDocument::fromJson(QByteArray::fromStdString(*content)).object();
}

const char* const RestoreSuffix = ".restore";
const char* const RestoreMarkerName = "restore.pending";

namespace {

// The texts of the table files' own operations, in the interface's language.
struct StoreFiles {
    Q_DECLARE_TR_FUNCTIONS(StoreFiles)
};

std::filesystem::path filesystemPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

// Renames `from` over `to` in one step; `to` may exist.
void replaceFile(const QString& from, const QString& to) {
    std::error_code error;
    // This rename replaces an existing `to`. The error_code overload turns a failure into a
    // KeldaError naming both native paths instead of letting filesystem_error escape.
    std::filesystem::rename(filesystemPath(from), filesystemPath(to), error);
    if (error)
        throw KeldaError(StoreFiles::tr("无法将 %1 改名为 %2：%3")
                             .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                                  QString::fromStdString(error.message())));
}

} // namespace

void removeRestoreCopies(const QString& dataPath) {
    for (const QString& name : tableFileNames())
        QFile::remove(dataPath + "/" + name + RestoreSuffix);
}

void finishInterruptedRestore(const QString& dataPath) {
    const QString markerPath = dataPath + "/" + RestoreMarkerName;
    // Without a marker, any copies belong to a restore that never finished writing, so they are
    // dropped and the current tables stay.
    if (!QFileInfo::exists(markerPath)) {
        removeRestoreCopies(dataPath);
        return;
    }
    const QJsonObject marker = readSmallJsonObject(markerPath);
    const QString aside = marker.value("aside").toString();
    for (const QJsonValue& value : marker.value("files").toArray()) {
        const QString name = value.toString();
        const QString table = dataPath + "/" + name;
        // Only the two known names are acted on. A name whose copy is already gone is skipped, so
        // a rerun after a partly completed pass resumes where it stopped.
        if (!tableFileNames().contains(name) || !QFileInfo::exists(table + RestoreSuffix))
            continue;
        // An empty suffix means the current file is not kept and is simply replaced by the rename
        // below.
        if (!aside.isEmpty() && QFileInfo::exists(table)) {
            replaceFile(table, table + aside);
            const QString journal = table + "-journal";
            if (QFileInfo::exists(journal))
                replaceFile(journal, table + aside + "-journal");
        }
        replaceFile(table + RestoreSuffix, table);
    }
    // The marker goes last: a rename that throws above leaves it in place, so the next start tries
    // again.
    QFile::remove(markerPath);
}
