#pragma once

#include "KeldaError.h"

#include <QString>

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
