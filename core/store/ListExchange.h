#pragma once

#include "Shortcut.h"
#include "UsageCounts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class ShortcutStore;

// The whole list as one JSON file that another program (or another KELDA) can read:
// categories in tab order with their picture index, shortcuts with their category, name,
// program path exactly as stored, parameters and icon (base64 PNG), and how often each was
// started ("starts", left out by earlier versions).
struct ListExport {
    CategoryList categories;
    ShortcutList shortcuts;
    QHash<QString, Usage> usage; // by program path
};

// The format this program writes; files of a newer format are refused.
constexpr int ListExportVersion = 1;

// Categories in tab order, then every shortcut grouped by category in tab order; shortcuts
// of deleted categories come last.
ListExport storedList(const ShortcutStore& store);
QByteArray listToJson(const ListExport& list);
// Throws KeldaError saying why the bytes are not an export this program can read.
ListExport listFromJson(const QByteArray& json);

// What an import added and left out.
struct ImportSummary {
    QStringList addedCategories;
    QStringList addedShortcuts; // display names
    // Display names of the shortcuts whose program was already stored.
    QStringList skippedShortcuts;

    // One text for the box at the end of an import.
    QString text() const;
};

// Adds the categories that the store lacks after the existing ones and the shortcuts whose
// program it does not hold yet, in one transaction; the added shortcuts bring their starts.
ImportSummary mergeList(ShortcutStore& store, const ListExport& list);

// Writes the whole list to `path` (replaced in one step). Throws KeldaError.
void exportList(const ShortcutStore& store, const QString& path);
// Reads an export and merges it. A file that is not a valid export, or of a newer format,
// is refused whole with KeldaError and nothing changes.
ImportSummary importList(ShortcutStore& store, const QString& path);
