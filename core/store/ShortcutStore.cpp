#include "ShortcutStore.h"

#include "KeldaError.h"
#include "PathText.h"
#include "Pictures.h"
#include "Platform.h"
#include "StoreFiles.h"
#include "StoredPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtEndian>

#include <algorithm>

QIcon PictureList::icon(int index) const {
    QIcon icon;
    addPicture(icon, m_images.at(index), m_images2x.at(index));
    return icon;
}
QList<QIcon> PictureList::icons() const {
    QList<QIcon> icons;
    for (int i = 0; i < count(); ++i)
        icons.append(icon(i));
    return icons;
}
int PictureList::add(const QImage& image, const QImage& image2x) {
    m_images.append(image);
    m_images2x.append(image2x);
    return count() - 1;
}
void PictureList::truncateTo(int size) {
    while (count() > size) {
        m_images.removeLast();
        m_images2x.removeLast();
    }
}

namespace {

constexpr int CategoryPictureCount = 45;
constexpr int BusyWaitMilliseconds = 2000;
const char* const UpdateFailed = "Update failed";

QSqlQuery prepared(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    // Rows are read once, in order: no copy of every value is kept for scrolling back.
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        throw EngineError(query.lastError());
    return query;
}

void execute(QSqlQuery& query) {
    if (!query.exec())
        throw EngineError(query.lastError());
}

void execute(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw EngineError(query.lastError());
}

// The next row; false at the end. A read that fails part way (a damaged page) is an error,
// not the end of the rows.
bool nextRow(QSqlQuery& query) {
    if (query.next())
        return true;
    if (query.lastError().isValid())
        throw EngineError(query.lastError());
    return false;
}

bool hasRow(const QSqlDatabase& db, const QString& statement, const QVariant& value) {
    QSqlQuery query = prepared(db, statement);
    query.addBindValue(value);
    execute(query);
    return nextRow(query);
}

// Rolls back unless committed, so a failed operation leaves the tables as they were.
class Transaction {
public:
    // Statements rather than QSqlDatabase::transaction(): a failing BEGIN or COMMIT keeps the
    // engine's error code, which tells a busy file from a damaged or read-only one.
    explicit Transaction(QSqlDatabase db) : m_db(std::move(db)) { execute(m_db, "BEGIN"); }
    ~Transaction() {
        if (!m_committed)
            QSqlQuery(m_db).exec("ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        execute(m_db, "COMMIT");
        m_committed = true;
    }

private:
    QSqlDatabase m_db;
    bool m_committed = false;
};

// Runs a bound statement that must change exactly one row.
void executeSingleRow(QSqlQuery& query) {
    execute(query);
    if (query.numRowsAffected() != 1)
        throw KeldaError(UpdateFailed);
}

void executeSingleRow(const QSqlDatabase& db, const QString& statement,
                      const QVariantList& values) {
    Transaction transaction(db);
    QSqlQuery query = prepared(db, statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    executeSingleRow(query);
    transaction.commit();
}

// A null text would be bound as NULL: every path stores no parameters as an empty text.
QString textOrEmpty(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

void insertShortCut(const QSqlDatabase& db, const Shortcut& shortCut) {
    QSqlQuery query = prepared(db, "INSERT INTO sc.t_sc (ShortCutGroupName, SCTEXT, FileName,"
                                   " Parameters, FICON) VALUES (?, ?, ?, ?, ?)");
    query.addBindValue(shortCut.categoryName);
    query.addBindValue(shortCut.displayName);
    query.addBindValue(shortCut.fileName);
    query.addBindValue(textOrEmpty(shortCut.parameters));
    query.addBindValue(bmpFromPicture(shortCut.icon));
    execute(query);
}

// 0 when there is no category.
int highestGroupNumber(const QSqlDatabase& db) {
    QSqlQuery highest = prepared(db, "SELECT max(groupindex) FROM scg.t_scg");
    execute(highest);
    return nextRow(highest) ? highest.value(0).toInt() : 0;
}

void insertGroup(const QSqlDatabase& db, int number, const Category& group) {
    QSqlQuery insert =
        prepared(db, "INSERT INTO scg.t_scg (groupindex, groupname, imageindex) VALUES (?, ?, ?)");
    insert.addBindValue(number);
    insert.addBindValue(group.categoryName);
    insert.addBindValue(group.pictureIndex);
    executeSingleRow(insert);
}

QImage compiledPicture(const QString& name, int scale = 1) {
    QImage image = picture(name, scale);
    if (image.isNull())
        throw KeldaError(
            ShortcutStore::tr("程序缺少图片 %1：程序文件不完整，请重新复制一份 KELDA").arg(name));
    return image;
}

// Every fill of the list scans the shortcut table for its category; SQLite's default 2 MB
// page cache is outgrown by a few thousand icons and would make every scan re-read the file.
// The cache grows only as far as the table does.
const int PageCacheKibibytes = 16384;

void attach(const QSqlDatabase& db, const QString& path, const StoreTableFile& file) {
    QSqlQuery query = prepared(db, QStringLiteral("ATTACH DATABASE ? AS %1").arg(file.schema));
    query.addBindValue(path);
    execute(query);
    execute(db,
            QStringLiteral("PRAGMA %1.cache_size=-%2").arg(file.schema).arg(PageCacheKibibytes));
}

// Rollback journal and full sync: the tables often live on a removable drive.
void makeDurable(const QSqlDatabase& db, const StoreTableFile& file) {
    execute(db, QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(file.schema));
    execute(db, QStringLiteral("PRAGMA %1.synchronous=FULL").arg(file.schema));
}

// The header of an SQLite file: its magic text, and a file at least as long as the page count
// the header vouches for. Reading the header instead of the whole file keeps the start quick
// while a truncated or foreign file is still refused before anything is written to it.
QString headerFault(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray header = file.read(100);
    static const QByteArray magic("SQLite format 3", 16);
    if (header.size() < 100 || !header.startsWith(magic))
        return ShortcutStore::tr("文件不是 SQLite 数据库");
    const uchar* bytes = reinterpret_cast<const uchar*>(header.constData());
    const quint16 storedPageSize = qFromBigEndian<quint16>(bytes + 16);
    const qint64 pageSize = storedPageSize == 1 ? 65536 : storedPageSize;
    const quint32 changeCounter = qFromBigEndian<quint32>(bytes + 24);
    const quint32 pageCount = qFromBigEndian<quint32>(bytes + 28);
    const quint32 validFor = qFromBigEndian<quint32>(bytes + 92);
    if (validFor == changeCounter && pageCount * pageSize > file.size())
        return ShortcutStore::tr("文件不完整，后半部分缺失");
    return {};
}

// The columns the program uses that the table lacks (names compare without case, as in SQL).
QStringList missingColumns(const QSqlDatabase& db, const StoreTableFile& file) {
    QSqlQuery query = prepared(
        db, QStringLiteral("SELECT name FROM pragma_table_info(?, '%1')").arg(file.schema));
    query.addBindValue(QString::fromLatin1(file.table));
    execute(query);
    QStringList present;
    while (nextRow(query))
        present.append(query.value(0).toString().toLower());
    QStringList missing;
    for (const QString& column : QString::fromLatin1(file.columns).split(','))
        if (!present.contains(column.toLower()))
            missing.append(column);
    return missing;
}

// Reading the schema first lets the engine roll back what a killed run left half written;
// then the file must be whole and hold our table with every column the program uses.
void checkTable(const QSqlDatabase& db, const QString& path, const StoreTableFile& file) {
    const QString tableQuery =
        QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type='table' AND name=?")
            .arg(file.schema);
    const bool hasTable = hasRow(db, tableQuery, QString::fromLatin1(file.table));
    const QString fault = headerFault(path);
    if (!fault.isEmpty())
        throw KeldaError(fault);
    if (!hasTable)
        throw KeldaError(ShortcutStore::tr("文件中没有表 %1").arg(QString::fromLatin1(file.table)));
    const QStringList missing = missingColumns(db, file);
    if (!missing.isEmpty())
        throw KeldaError(ShortcutStore::tr("表中缺少列 %1").arg(missing.join(", ")));
}

void detach(const QSqlDatabase& db, const StoreTableFile& file) {
    QSqlQuery(db).exec(QStringLiteral("DETACH DATABASE %1").arg(file.schema));
}

QString damagedTableText(const QString& path, const QString& reason) {
    return ShortcutStore::tr("表文件 %1 已损坏，或者不是 KELDA 的表（%2）。KELDA 没有改动这个文件。"
                             "请从备份恢复它，或者把它移到别处后重新启动 KELDA，"
                             "程序会新建一个空表")
        .arg(path, reason);
}

QString busyTableText(const QString& path) {
    return ShortcutStore::tr(
               "另一个程序正在使用快捷方式列表的表文件 %1，KELDA 等了一会儿仍然无法读写它。"
               "列表没有改动，也没有损坏。请关闭那个程序后重试")
        .arg(path);
}

// A present file is only read here, never repaired or recreated; a refused one is let go.
void attachExistingTable(const QSqlDatabase& db, const QString& path, const StoreTableFile& file) {
    try {
        attach(db, path, file);
        checkTable(db, path, file);
    } catch (const EngineError& error) {
        detach(db, file);
        if (error.fault() == EngineFault::Busy)
            throw KeldaError(busyTableText(path));
        throw KeldaError(damagedTableText(path, QString::fromUtf8(error.what())));
    } catch (const KeldaError& error) {
        detach(db, file);
        throw KeldaError(damagedTableText(path, QString::fromUtf8(error.what())));
    }
    makeDurable(db, file);
}

void removeWithJournal(const QString& path) {
    QFile::remove(path + "-journal");
    QFile::remove(path);
}

// The table is built under a temporary name and renamed into place once committed, so a
// program killed while creating it leaves no half-made file that the next start would
// refuse as damaged; a leftover temporary file is simply built anew.
void createTableFile(const QSqlDatabase& db, const QString& path, const StoreTableFile& file) {
    const QString building = path + ".new";
    try {
        removeWithJournal(building);
        attach(db, building, file);
        makeDurable(db, file);
        execute(db, QString::fromLatin1(file.createStatement));
        detach(db, file);
        if (!QFile::rename(building, path))
            throw KeldaError(ShortcutStore::tr("无法把 %1 改名为 %2").arg(building, path));
        attach(db, path, file);
        makeDurable(db, file);
    } catch (const KeldaError& error) {
        detach(db, file);
        removeWithJournal(building);
        throw KeldaError(
            ShortcutStore::tr("无法创建表文件 %1（%2）。请确认驱动器没有写保护、空间足够，"
                              "然后重新启动 KELDA")
                .arg(path, QString::fromUtf8(error.what())));
    }
}

// Why a table file could not be opened: empty when it is open.
struct TableOpening {
    QString fault;
    bool busy = false; // another program holds the file: it is not damaged
};

// Opens one table file on its own.
TableOpening openTableFile(const QSqlDatabase& db, const QString& path,
                           const StoreTableFile& file) {
    try {
        if (QFileInfo::exists(path))
            attachExistingTable(db, path, file);
        else
            createTableFile(db, path, file);
    } catch (const KeldaError& error) {
        const QString fault = QString::fromUtf8(error.what());
        return {fault, fault == busyTableText(path)};
    }
    return {};
}

Shortcut shortCutOfRow(const QSqlQuery& query) {
    Shortcut shortCut;
    shortCut.categoryName = query.value(0).toString();
    shortCut.displayName = query.value(1).toString();
    shortCut.fileName = query.value(2).toString();
    shortCut.parameters = query.value(3).toString();
    shortCut.icon = pictureFromBmp(query.value(4).toByteArray());
    return shortCut;
}

// The order of SQLite's binary collation on UTF-8 text: by code point. UTF-16 puts the
// surrogates (characters beyond U+FFFF) below U+E000 to U+FFFF; they move above them here.
bool codePointLess(const QString& a, const QString& b) {
    const auto codePointRank = [](QChar c) {
        const int unit = c.unicode();
        return unit >= 0xD800 && unit < 0xE000 ? unit + 0x2000
               : unit >= 0xE000                ? unit - 0x800
                                               : unit;
    };
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [&](QChar x, QChar y) { return codePointRank(x) < codePointRank(y); });
}

const char* const ShortcutColumns =
    "SELECT ShortCutGroupName, SCTEXT, FileName, Parameters, FICON FROM sc.t_sc";

// A read-only connection of its own to one table file, closed and removed when it goes; it
// belongs to the thread that made it.
class ReadConnection {
public:
    explicit ReadConnection(const QString& path)
        : m_name(nextConnectionName(QStringLiteral("kelda_reader_"))) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (!db.open())
            throw KeldaError(engineText(db.lastError()));
    }
    ~ReadConnection() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    ReadConnection(const ReadConnection&) = delete;
    ReadConnection& operator=(const ReadConnection&) = delete;

    QSqlQuery query(const QString& statement) const {
        QSqlQuery query = prepared(QSqlDatabase::database(m_name, false), statement);
        execute(query);
        return query;
    }

private:
    QString m_name;
};

} // namespace

// Why an operation could not run: the store, or one of its files, is not open.
QString ShortcutStore::notOpen(const QString& reason) {
    return tr("快捷方式库没有打开，操作没有执行：%1").arg(reason);
}

ShortcutStore::ShortcutStore()
    : m_shortCutFault(notOpen(tr("数据文件夹还没有准备好"))), m_groupFault(m_shortCutFault) {
    loadPictures();
}

ShortcutStore::~ShortcutStore() {
    release();
}

void ShortcutStore::loadPictures() {
    const auto addBothSizes = [](PictureList& list, const QString& name) {
        list.add(compiledPicture(name), compiledPicture(name, 2));
    };
    for (int i = 0; i < CategoryPictureCount; ++i)
        addBothSizes(categoryPictures, QStringLiteral("category/%1").arg(i));
    for (int i = PictureMissing; i <= PictureOther; ++i)
        addBothSizes(fileTypePictures, QStringLiteral("filetype/%1").arg(i));
}

void ShortcutStore::open() {
    missingFilePicture = fileTypePictures.image(PictureMissing);
    batFilePicture = fileTypePictures.image(PictureBat);
    comFilePicture = fileTypePictures.image(PictureCom);
    otherFilePicture = fileTypePictures.image(PictureOther);

    const QString folder = extractFolderPart(QString::fromStdString(platform().executablePath()));
    // The table paths use the separator that the executable's path uses.
    const QString separator = folder.endsWith('\\') ? QStringLiteral("\\") : QStringLiteral("/");
    dataPath = folder + "data";
    if (!QFileInfo(dataPath).isDir() && !QDir().mkdir(dataPath)) {
        m_shortCutFault = m_groupFault =
            notOpen(tr("无法创建数据文件夹 %1。请确认驱动器没有写保护、空间足够，"
                       "然后重新启动 KELDA")
                        .arg(dataPath));
        throw KeldaError("Cannot create " + dataPath);
    }
    m_separator = separator;
    usage.load(dataPath + separator + QStringLiteral("usage.dat"));
    shortcutTable = quoteString(tablePath(Table::ShortCuts));
    categoryTable = quoteString(tablePath(Table::Groups));
    openTableFiles();
}

// Each table file is opened and refused on its own: a damaged shortcut table leaves the
// categories usable, and only what needs the refused file fails, with its error.
void ShortcutStore::openTableFiles() {
    m_connectionName = nextConnectionName(QStringLiteral("kelda_store_"));
    m_busyAtOpen = false;
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_connectionName);
    db.setDatabaseName(":memory:");
    // A file another program holds is waited for this long before the user is asked.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyWaitMilliseconds));
    if (!db.open()) {
        m_shortCutFault = m_groupFault = engineText(db.lastError());
        throw KeldaError(m_shortCutFault);
    }
    try {
        finishInterruptedRestore(dataPath);
    } catch (const KeldaError& error) {
        m_shortCutFault = m_groupFault = QString::fromUtf8(error.what());
        throw;
    }
    const TableOpening shortCuts =
        openTableFile(db, tablePath(Table::ShortCuts), ShortcutTableFile);
    const TableOpening groups = openTableFile(db, tablePath(Table::Groups), CategoryTableFile);
    m_shortCutFault = shortCuts.fault;
    m_groupFault = groups.fault;
    m_busyAtOpen = shortCuts.busy || groups.busy;
    QStringList faults{m_shortCutFault, m_groupFault};
    faults.removeAll(QString());
    if (!faults.isEmpty())
        throw KeldaError(faults.join('\n'));
}

void ShortcutStore::release() {
    missingFilePicture = QImage();
    batFilePicture = QImage();
    comFilePicture = QImage();
    otherFilePicture = QImage();
    close();
}

bool ShortcutStore::isOpen() const {
    return !m_connectionName.isEmpty() && m_shortCutFault.isEmpty() && m_groupFault.isEmpty();
}

void ShortcutStore::close() {
    m_shortCutFault = m_groupFault = notOpen(tr("快捷方式库已关闭，请稍后再试"));
    if (m_connectionName.isEmpty())
        return;
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

void ShortcutStore::reopen() {
    close();
    open();
}

QSqlDatabase ShortcutStore::database(Table table) const {
    const QString& fault = table == Table::ShortCuts ? m_shortCutFault : m_groupFault;
    if (!fault.isEmpty())
        throw KeldaError(fault);
    return QSqlDatabase::database(m_connectionName, false);
}

QString ShortcutStore::tablePath(Table table) const {
    const StoreTableFile& file = table == Table::ShortCuts ? ShortcutTableFile : CategoryTableFile;
    return dataPath + m_separator + QString::fromLatin1(file.fileName);
}

QString ShortcutStore::tablePaths(const Tables& tables) const {
    QStringList paths;
    for (Table table : tables)
        paths << tablePath(table);
    return paths.join(tr("、"));
}

bool ShortcutStore::heldByAnotherProgram() const {
    return m_busyAtOpen;
}

void ShortcutStore::setBusyAnswer(std::function<bool(const QString&)> retry) {
    m_busyAnswer = std::move(retry);
}

// From now on the store refuses the file as it does a file found damaged at start, until it
// is opened again after a restore or at the next start.
void ShortcutStore::refuseDamaged(Table table, const QString& message) const {
    (table == Table::ShortCuts ? m_shortCutFault : m_groupFault) = message;
}

bool ShortcutStore::passesQuickCheck(Table table) const {
    const StoreTableFile& file = table == Table::ShortCuts ? ShortcutTableFile : CategoryTableFile;
    try {
        QSqlQuery query =
            prepared(database(table), QStringLiteral("PRAGMA %1.quick_check(1)").arg(file.schema));
        execute(query);
        return nextRow(query) && query.value(0).toString() == QLatin1String("ok");
    } catch (const EngineError& error) {
        return error.fault() != EngineFault::Damaged;
    }
}

QString ShortcutStore::engineFaultText(const EngineError& error, const QString& paths) {
    switch (error.fault()) {
    case EngineFault::Damaged:
        return damagedTableText(paths, tr("KELDA 在使用时发现它已损坏"));
    case EngineFault::ReadOnly:
        return tr("无法写入表文件 %1：文件、它所在的文件夹或驱动器不允许写入"
                  "（也许有写保护）。列表没有改动。请去掉写保护后再试")
            .arg(paths);
    case EngineFault::Full:
        return tr("无法写入表文件 %1：驱动器已满。列表没有改动。请腾出空间后再试").arg(paths);
    case EngineFault::Busy:
        return busyTableText(paths);
    case EngineFault::Other:
        break;
    }
    return QString::fromUtf8(error.what());
}

// Names the files and what to do. Damage makes the store refuse the damaged files; the
// error says that a restore may mend it.
KeldaError ShortcutStore::translatedError(const EngineError& error, const Tables& tables) const {
    if (error.fault() != EngineFault::Damaged)
        return KeldaError(engineFaultText(error, tablePaths(tables)));
    Tables damaged;
    for (Table table : tables)
        if (!passesQuickCheck(table))
            damaged.append(table);
    if (damaged.isEmpty())
        damaged = tables;
    const QString message = engineFaultText(error, tablePaths(damaged));
    for (Table table : damaged)
        refuseDamaged(table, message);
    return KeldaError(message);
}

template <typename Operation>
auto ShortcutStore::run(const Tables& tables, Operation operation) const -> decltype(operation()) {
    for (;;) {
        try {
            return operation();
        } catch (const EngineError& error) {
            if (error.fault() == EngineFault::Busy && m_busyAnswer &&
                m_busyAnswer(busyTableText(tablePaths(tables))))
                continue;
            const KeldaError told = translatedError(error, tables);
            if (error.fault() == EngineFault::Damaged)
                throw StoreDamaged(told.what());
            throw told;
        }
    }
}

void ShortcutStore::checkTables(const Tables& tables) const {
    run(tables, [&] {
        Tables damaged;
        for (Table table : tables)
            if (!passesQuickCheck(table))
                damaged.append(table);
        if (damaged.isEmpty())
            return;
        const QString message =
            damagedTableText(tablePaths(damaged), tr("KELDA 在写入前检查时发现它已损坏，没有写入"));
        for (Table table : damaged)
            refuseDamaged(table, message);
        throw StoreDamaged(message);
    });
}

bool ShortcutStore::shortcutExists(const QString& fileName) const {
    return run({Table::ShortCuts}, [&] {
        return hasRow(database(Table::ShortCuts), "SELECT 1 FROM sc.t_sc WHERE FileName=?",
                      fileName);
    });
}

void ShortcutStore::addShortcut(Shortcut& shortCut) {
    run({Table::ShortCuts}, [&] {
        const QSqlDatabase db = database(Table::ShortCuts);
        shortCut.captureIcon();
        insertShortCut(db, shortCut);
    });
}

void ShortcutStore::addShortcuts(ShortcutList& shortCuts) {
    checkTables({Table::ShortCuts});
    run({Table::ShortCuts}, [&] {
        const QSqlDatabase db = database(Table::ShortCuts);
        // The programs are read before the tables are locked.
        for (Shortcut& shortCut : shortCuts)
            shortCut.captureIcon();
        Transaction transaction(db);
        for (const Shortcut& shortCut : shortCuts)
            insertShortCut(db, shortCut);
        transaction.commit();
    });
}

void ShortcutStore::deleteShortcut(const Shortcut& shortCut) {
    run({Table::ShortCuts}, [&] {
        executeSingleRow(database(Table::ShortCuts), "DELETE FROM sc.t_sc WHERE FileName=?",
                         {shortCut.fileName});
    });
    usage.forget(shortCut.fileName);
}

void ShortcutStore::updateShortcut(const QString& oldFileName, const Shortcut& shortCut) {
    run({Table::ShortCuts}, [&] {
        executeSingleRow(database(Table::ShortCuts),
                         "UPDATE sc.t_sc SET ShortCutGroupName=?, SCTEXT=?, Parameters=?"
                         " WHERE FileName=?",
                         {shortCut.categoryName, shortCut.displayName,
                          textOrEmpty(shortCut.parameters), oldFileName});
    });
}

void ShortcutStore::loadShortcuts(const QString& groupName, ShortcutList& list) const {
    list.clear();
    run({Table::ShortCuts}, [&] {
        list.clear();
        QSqlQuery query = prepared(database(Table::ShortCuts),
                                   QString::fromLatin1(ShortcutColumns) +
                                       " WHERE ShortCutGroupName=? ORDER BY FileName");
        query.addBindValue(groupName);
        execute(query);
        while (nextRow(query))
            list.append(shortCutOfRow(query));
    });
}

void ShortcutStore::loadIconBitmaps(ShortcutList& shortCuts) const {
    if (shortCuts.isEmpty())
        return;
    QHash<QString, int> positionOf;
    for (int i = 0; i < shortCuts.size(); ++i)
        positionOf.insert(shortCuts.at(i).fileName, i);
    QStringList marks;
    for (int i = 0; i < positionOf.size(); ++i)
        marks.append(QStringLiteral("?"));
    run({Table::ShortCuts}, [&] {
        QSqlQuery query = prepared(database(Table::ShortCuts),
                                   "SELECT FileName, FICON FROM sc.t_sc WHERE FileName IN (" +
                                       marks.join(',') + ')');
        for (auto position = positionOf.cbegin(); position != positionOf.cend(); ++position)
            query.addBindValue(position.key());
        execute(query);
        while (nextRow(query)) {
            const int position = positionOf.value(query.value(0).toString(), -1);
            if (position >= 0)
                shortCuts[position].icon = pictureFromBmp(query.value(1).toByteArray());
        }
    });
}

TableFilePaths ShortcutStore::openTableFilePaths() const {
    database(Table::ShortCuts);
    database(Table::Groups);
    return {tablePath(Table::ShortCuts), tablePath(Table::Groups)};
}

QString ShortcutStore::changeMark() const {
    if (!isOpen())
        return m_connectionName;
    QSqlQuery query = prepared(database(Table::ShortCuts), "SELECT total_changes()");
    execute(query);
    return m_connectionName + ':' + (nextRow(query) ? query.value(0).toString() : QString());
}

ShortcutList ShortcutStore::readCategorisedShortcuts(const TableFilePaths& files,
                                                     const std::atomic<bool>& stop) {
    QHash<QString, int> positionOf;
    {
        const ReadConnection groups(files.groups);
        QSqlQuery query = groups.query("SELECT groupname FROM t_scg ORDER BY groupindex");
        while (nextRow(query))
            positionOf.insert(query.value(0).toString(), positionOf.size());
    }
    QList<ShortcutList> byCategory(positionOf.size());
    const ReadConnection shortCuts(files.shortCuts);
    QSqlQuery query = shortCuts.query(
        "SELECT ShortCutGroupName, SCTEXT, FileName, Parameters FROM t_sc ORDER BY FileName");
    while (!stop.load(std::memory_order_relaxed) && nextRow(query)) {
        const auto position = positionOf.constFind(query.value(0).toString());
        if (position == positionOf.cend())
            continue;
        Shortcut shortCut;
        shortCut.categoryName = position.key();
        shortCut.displayName = query.value(1).toString();
        shortCut.fileName = query.value(2).toString();
        shortCut.parameters = query.value(3).toString();
        byCategory[*position].append(std::move(shortCut));
    }
    ShortcutList all;
    for (ShortcutList& category : byCategory)
        all.append(std::move(category));
    return all;
}

void ShortcutStore::loadCategories(CategoryList& list) const {
    const int kept = list.size();
    run({Table::Groups}, [&] {
        list.resize(kept);
        QSqlQuery query =
            prepared(database(Table::Groups),
                     "SELECT groupname, imageindex FROM scg.t_scg ORDER BY groupindex");
        execute(query);
        while (nextRow(query)) {
            Category group;
            group.categoryName = query.value(0).toString();
            group.pictureIndex = query.value(1).toInt();
            list.append(group);
        }
    });
}

bool ShortcutStore::categoryExists(const QString& groupName) const {
    return run({Table::Groups}, [&] {
        return hasRow(database(Table::Groups), "SELECT 1 FROM scg.t_scg WHERE groupname=?",
                      groupName);
    });
}

void ShortcutStore::addCategory(const Category& group) {
    run({Table::Groups}, [&] {
        const QSqlDatabase db = database(Table::Groups);
        Transaction transaction(db);
        insertGroup(db, highestGroupNumber(db) + 1, group);
        transaction.commit();
    });
}

void ShortcutStore::updateCategory(const QString& oldName, const Category& group) {
    checkTables({Table::ShortCuts, Table::Groups});
    run({Table::ShortCuts, Table::Groups}, [&] {
        const QSqlDatabase db = database(Table::ShortCuts);
        database(Table::Groups);
        Transaction transaction(db);
        QSqlQuery row =
            prepared(db, "UPDATE scg.t_scg SET groupname=?, imageindex=? WHERE groupname=?");
        row.addBindValue(group.categoryName);
        row.addBindValue(group.pictureIndex);
        row.addBindValue(oldName);
        executeSingleRow(row);
        QSqlQuery members =
            prepared(db, "UPDATE sc.t_sc SET ShortCutGroupName=? WHERE ShortCutGroupName=?");
        members.addBindValue(group.categoryName);
        members.addBindValue(oldName);
        execute(members);
        transaction.commit();
    });
}

void ShortcutStore::setCategoryIndex(const QString& groupName, int index) {
    run({Table::Groups}, [&] {
        executeSingleRow(database(Table::Groups),
                         "UPDATE scg.t_scg SET groupindex=? WHERE groupname=?", {index, groupName});
    });
}

void ShortcutStore::deleteCategory(const QString& groupName) {
    run({Table::Groups}, [&] {
        executeSingleRow(database(Table::Groups), "DELETE FROM scg.t_scg WHERE groupname=?",
                         {groupName});
    });
}

void ShortcutStore::setCategoryOrder(const QStringList& names) {
    run({Table::Groups}, [&] {
        const QSqlDatabase db = database(Table::Groups);
        Transaction transaction(db);
        QSqlQuery query = prepared(db, "UPDATE scg.t_scg SET groupindex=? WHERE groupname=?");
        for (int i = 0; i < names.size(); ++i) {
            query.bindValue(0, i + 1);
            query.bindValue(1, names.at(i));
            executeSingleRow(query);
        }
        transaction.commit();
    });
}

void ShortcutStore::loadAllShortcuts(ShortcutList& list) const {
    QList<ShortcutList> none;
    loadShortcutsByCategory({}, none, list);
}

// The rows come in key order, which costs no sort; they are then sorted out by category here,
// where moving a record moves no picture, instead of by the engine, which would sort every
// icon along.
void ShortcutStore::loadShortcutsByCategory(const CategoryList& groups,
                                            QList<ShortcutList>& byCategory,
                                            ShortcutList& others) const {
    QHash<QString, int> positionOf;
    for (int i = 0; i < groups.size(); ++i)
        positionOf.insert(groups.at(i).categoryName, i);
    run({Table::ShortCuts}, [&] {
        byCategory = QList<ShortcutList>(groups.size());
        others.clear();
        QSqlQuery query = prepared(database(Table::ShortCuts),
                                   QString::fromLatin1(ShortcutColumns) + " ORDER BY FileName");
        execute(query);
        while (nextRow(query)) {
            Shortcut shortCut = shortCutOfRow(query);
            const auto position = positionOf.constFind(shortCut.categoryName);
            (position == positionOf.cend() ? others : byCategory[*position])
                .append(std::move(shortCut));
        }
    });
    std::stable_sort(others.begin(), others.end(), [](const Shortcut& a, const Shortcut& b) {
        return codePointLess(a.categoryName, b.categoryName);
    });
}

void ShortcutStore::addRecords(const CategoryList& groups, const ShortcutList& shortCuts) {
    checkTables({Table::ShortCuts, Table::Groups});
    run({Table::ShortCuts, Table::Groups}, [&] {
        const QSqlDatabase db = database(Table::ShortCuts);
        database(Table::Groups);
        Transaction transaction(db);
        int number = highestGroupNumber(db);
        for (const Category& group : groups)
            insertGroup(db, ++number, group);
        for (const Shortcut& shortCut : shortCuts)
            insertShortCut(db, shortCut);
        transaction.commit();
    });
}
