#pragma once

#include "KeldaError.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class QSqlError;

// What the store and its backups both know of the two table files: the file, the table in it,
// how the store creates it and the columns the program reads.
struct StoreTableFile {
    const char* schema; // the name the store attaches the file under
    const char* fileName;
    const char* table;
    const char* createStatement;
    const char* columns;
};

extern const StoreTableFile ShortcutTableFile;
extern const StoreTableFile CategoryTableFile;

// The engine's own words for a failure, or Qt's where the engine said nothing.
QString engineText(const QSqlError& error);

// What an engine failure means for the user: each kind is told in its own words.
enum class EngineFault { Damaged, ReadOnly, Full, Busy, Other };

// A failure of the engine, with its own words and what kind it is.
class EngineError : public KeldaError {
public:
    explicit EngineError(const QSqlError& error);
    EngineFault fault() const { return m_fault; }

private:
    EngineFault m_fault;
};
// A connection name no other connection of this process has.
QString nextConnectionName(const QString& prefix);

// The names of both table files.
QStringList tableFileNames();

// A small JSON file KELDA wrote in its own folder; an empty object for anything else (a link,
// a FIFO, a folder, a huge file), which is never waited on.
QJsonObject readSmallJsonObject(const QString& path);

// A restore writes its copies of the table files beside them with RestoreSuffix, then a marker
// RestoreMarkerName that names the files to swap in and the suffix the replaced ones keep, so
// that a run stopped between the renames is completed at the next start instead of leaving one
// table old and the other restored.
extern const char* const RestoreSuffix;
extern const char* const RestoreMarkerName;

// Removes the restore's copies from the data folder.
void removeRestoreCopies(const QString& dataPath);
// Completes a restore that a stopped run left between its renames, or drops copies that were
// still being written. Runs before the tables are opened; throws KeldaError when a rename fails.
void finishInterruptedRestore(const QString& dataPath);
