/*
 * Describes the two table files of the shortcut store, with their file names, CREATE statements
 * and column lists, and provides two helpers for their database connections. Shortcuts are keyed
 * by FileName and groups by groupname.
 */
#include "uStoreFiles.h"

#include <QSqlError>

#include <atomic>

// Binary collation: names and paths compare exactly, letter case included.
const TStoreTableFile ShortCutTableFile{
    "sc", "t_sc.dat", "t_sc",
    "CREATE TABLE sc.t_sc (ShortCutGroupName TEXT, SCTEXT TEXT,"
    " FileName TEXT NOT NULL COLLATE BINARY PRIMARY KEY, Parameters TEXT, FICON BLOB)",
    "ShortCutGroupName,SCTEXT,FileName,Parameters,FICON"};
const TStoreTableFile GroupTableFile{
    "scg", "t_scg.dat", "t_scg",
    "CREATE TABLE scg.t_scg (groupindex INTEGER,"
    " groupname TEXT NOT NULL COLLATE BINARY PRIMARY KEY, imageindex INTEGER)",
    "groupindex,groupname,imageindex"};

// Prefers the engine's own message and falls back to QSqlError's combined text.
QString EngineText(const QSqlError& error) {
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

QString NextConnectionName(const QString& prefix) {
    // Atomic, so callers on different threads get distinct names: "p1", "p2" and so on for the
    // prefix "p".
    static std::atomic<int> counter{0};
    return prefix + QString::number(++counter);
}
