#pragma once

#include "KeldaError.h"
#include "Shortcut.h"
#include "UsageCounts.h"

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QSqlDatabase;
class EngineError;

// A table file found damaged while the program runs: the store refuses it from then on, and
// a restore from a backup may mend it.
class StoreDamaged : public KeldaError {
public:
    using KeldaError::KeldaError;
};

// Where a reader with connections of its own finds the two table files.
struct TableFilePaths {
    QString shortCuts;
    QString groups;
};

// A list of 32x32 pictures addressed by index; a picture may have a 64x64 twin for screens
// scaled by 2.
class PictureList {
public:
    int count() const { return static_cast<int>(m_images.size()); }
    const QImage& image(int index) const { return m_images.at(index); }
    // The picture and its twin in one icon.
    QIcon icon(int index) const;
    QList<QIcon> icons() const;
    int add(const QImage& image, const QImage& image2x = QImage());
    // Removes the images from `index` to the end.
    void truncateTo(int count);

private:
    QList<QImage> m_images;
    QList<QImage> m_images2x;
};

// The data module: owns the store's connection, the category pictures and the file-type
// pictures for the whole run. Every window reads and writes data through it.
class ShortcutStore {
    Q_DECLARE_TR_FUNCTIONS(ShortcutStore)

public:
    // Loads the pictures only; open prepares the folder and the tables.
    ShortcutStore();
    ~ShortcutStore();
    ShortcutStore(const ShortcutStore&) = delete;
    ShortcutStore& operator=(const ShortcutStore&) = delete;

    bool shortcutExists(const QString& fileName) const;
    void addShortcut(Shortcut& shortCut);
    // Adds all of them or, when one fails, none.
    void addShortcuts(ShortcutList& shortCuts);
    void deleteShortcut(const Shortcut& shortCut);
    void updateShortcut(const QString& oldFileName, const Shortcut& shortCut);
    void loadShortcuts(const QString& groupName, ShortcutList& list) const;
    void loadCategories(CategoryList& list) const;
    bool categoryExists(const QString& groupName) const;
    void addCategory(const Category& group);
    // Gives the category `oldName` the name and picture of `group`; its shortcuts move to the
    // new name with it, all in one step: both tables change, or neither does.
    void updateCategory(const QString& oldName, const Category& group);
    void setCategoryIndex(const QString& groupName, int index);
    void deleteCategory(const QString& groupName);
    // Saves the order of all categories at once: names[i] gets the number i + 1.
    void setCategoryOrder(const QStringList& names);
    // Every stored shortcut, those of deleted categories too, by category and file name, in one
    // pass: filling all categories costs as much as the rows, whatever their number. On a
    // failure part way, what was read stays in the list.
    void loadAllShortcuts(ShortcutList& list) const;
    // Every stored shortcut in the same one pass, sorted out as it is read: byCategory[i] gets
    // those of groups[i] by file name, `others` those of no category given, by category and
    // file name.
    void loadShortcutsByCategory(const CategoryList& groups, QList<ShortcutList>& byCategory,
                                 ShortcutList& others) const;
    // Adds categories after the existing ones and shortcuts with the icons they carry, all
    // in one transaction: on failure nothing is added.
    void addRecords(const CategoryList& groups, const ShortcutList& shortCuts);

    // Reads the stored pictures of these shortcuts into their icon, by file name, in one
    // statement: a list that was read without them shows only its first rows.
    void loadIconBitmaps(ShortcutList& shortCuts) const;
    // The table files for a reader of its own; throws KeldaError, as every operation does,
    // while either is not open.
    TableFilePaths openTableFilePaths() const;
    // Differs after every write through this module and after the files were reopened: what
    // was read before the mark changed may be out of date.
    QString changeMark() const;
    // The shortcuts of every category in tab order, each category's by file name, without
    // pictures; a deleted category's shortcuts are left out. It opens connections of its own,
    // so any thread may call it; a set `stop` ends the read early with what was read so far.
    static ShortcutList readCategorisedShortcuts(const TableFilePaths& files,
                                                 const std::atomic<bool>& stop);

    bool isOpen() const;
    // True when the last opening found a table file held by another program (not damaged).
    bool heldByAnotherProgram() const;
    // Asked, with the text that says so, when another program still holds a table file after
    // a brief wait; true tries the operation again, false lets it fail with that text.
    void setBusyAnswer(std::function<bool(const QString&)> retry);
    // Closes the table files, so that they can be replaced; operations fail until reopened.
    void close();
    // Opens the table files again, as open does.
    void reopen();

    PictureList categoryPictures; // the 45 category pictures
    PictureList fileTypePictures; // the 4 file-type pictures; the main list appends .exe icons

    QString dataPath;
    // The shortcuts' starts, in data/usage.dat; a deleted shortcut's are forgotten with it.
    UsageCounts usage;
    QString shortcutTable;
    QString categoryTable;
    QImage missingFilePicture;
    QImage batFilePicture;
    QImage comFilePicture;
    QImage otherFilePicture;

    // Prepares the data folder, the fields and the tables. Throws KeldaError
    // "Cannot create <dataPath>" when the folder cannot be made; every store operation
    // then fails with an error of its own. A table file that cannot be used is refused on
    // its own (the error names it): the operations on the other table go on working.
    void open();

    enum class Table { ShortCuts, Groups };
    using Tables = QList<Table>;

    // The engine's quick check of the table files, before a write that rewrites many rows:
    // throws StoreDamaged, naming the damaged files, which are refused from then on.
    void checkTables(const Tables& tables) const;

    // The words every store operation uses for an engine failure on the files `paths`
    // (damaged, read-only, full, held by another program); the engine's own for any other.
    static QString engineFaultText(const EngineError& error, const QString& paths);

private:
    void release();
    void loadPictures();
    void openTableFiles();
    QString tablePath(Table table) const;
    QString tablePaths(const Tables& tables) const;
    // Runs a store operation on `tables`; an engine failure leaves it as an error that names
    // the files and says what to do.
    template <typename Operation>
    auto run(const Tables& tables, Operation operation) const -> decltype(operation());
    KeldaError translatedError(const EngineError& error, const Tables& tables) const;
    bool passesQuickCheck(Table table) const;
    void refuseDamaged(Table table, const QString& message) const;
    static QString notOpen(const QString& reason);
    // The open connection for an operation on `table`; throws KeldaError with the error
    // that refused the table's file.
    QSqlDatabase database(Table table) const;

    QString m_connectionName;
    QString m_separator;             // the one the table files' paths use
    mutable QString m_shortCutFault; // why t_sc.dat cannot be used; empty when it is open
    mutable QString m_groupFault;    // the same for t_scg.dat
    bool m_busyAtOpen = false;
    std::function<bool(const QString&)> m_busyAnswer;
};

// Indexes of fileTypePictures.
enum FileTypePicture { PictureMissing = 0, PictureBat = 1, PictureCom = 2, PictureOther = 3 };
