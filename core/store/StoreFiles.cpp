#include "StoreFiles.h"

#include <QSqlError>

#include <atomic>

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
    static std::atomic<int> counter{0};
    return prefix + QString::number(++counter);
}
