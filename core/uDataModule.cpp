#include "uDataModule.h"

#include "KeldaError.h"
#include "Platform.h"
#include "uBackup.h"
#include "uCommon.h"
#include "uPictures.h"
#include "uStoreFiles.h"
#include "uStoredPicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtEndian>

#include <algorithm>

Tdm* dm = nullptr;

QIcon TImageList::Icon(int index) const {
    QIcon icon;
    AddPicture(icon, m_images.at(index), m_images2x.at(index));
    return icon;
}
QList<QIcon> TImageList::Icons() const {
    QList<QIcon> icons;
    for (int i = 0; i < Count(); ++i)
        icons.append(Icon(i));
    return icons;
}
int TImageList::Add(const QImage& image, const QImage& image2x) {
    m_images.append(image);
    m_images2x.append(image2x);
    return Count() - 1;
}
void TImageList::TruncateTo(int count) {
    while (Count() > count) {
        m_images.removeLast();
        m_images2x.removeLast();
    }
}

namespace {

constexpr int CategoryPictureCount = 45;
constexpr int PictureSize = 32;
constexpr int BusyWaitMilliseconds = 2000;
const char* const UpdateFailed = "Update failed";

QSqlQuery prepared(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    // Rows are read once, in order: no copy of every value is kept for scrolling back.
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        throw TEngineError(query.lastError());
    return query;
}

void execute(QSqlQuery& query) {
    if (!query.exec())
        throw TEngineError(query.lastError());
}

void execute(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw TEngineError(query.lastError());
}

// The next row; false at the end. A read that fails part way (a damaged page) is an error,
// not the end of the rows.
bool nextRow(QSqlQuery& query) {
    if (query.next())
        return true;
    if (query.lastError().isValid())
        throw TEngineError(query.lastError());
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

// An empty picture is an empty blob, not NULL.
QByteArray bmpFileImage(const QImage& image) {
    QByteArray bytes("");
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A null text would be bound as NULL: every path stores no parameters as an empty text.
QString textOrEmpty(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

void insertShortCut(const QSqlDatabase& db, const TQShortCut& shortCut) {
    QSqlQuery query = prepared(db, "INSERT INTO sc.t_sc (ShortCutGroupName, SCTEXT, FileName,"
                                   " Parameters, FICON) VALUES (?, ?, ?, ?, ?)");
    query.addBindValue(shortCut.GroupName);
    query.addBindValue(shortCut.DisplayName);
    query.addBindValue(shortCut.FileName);
    query.addBindValue(textOrEmpty(shortCut.Parameters));
    query.addBindValue(bmpFileImage(shortCut.IconBitmap));
    execute(query);
}

// 0 when there is no category.
int highestGroupNumber(const QSqlDatabase& db) {
    QSqlQuery highest = prepared(db, "SELECT max(groupindex) FROM scg.t_scg");
    execute(highest);
    return nextRow(highest) ? highest.value(0).toInt() : 0;
}

void insertGroup(const QSqlDatabase& db, int number, const TQShortCutGroup& group) {
    QSqlQuery insert =
        prepared(db, "INSERT INTO scg.t_scg (groupindex, groupname, imageindex) VALUES (?, ?, ?)");
    insert.addBindValue(number);
    insert.addBindValue(group.GroupName);
    insert.addBindValue(group.ImageIndex);
    executeSingleRow(insert);
}

QImage compiledPicture(const QString& name, int scale = 1) {
    QImage image = Picture(name, scale);
    if (image.isNull())
        throw KeldaError(
            Tdm::tr("程序缺少图片 %1：程序文件不完整，请重新复制一份 KELDA").arg(name));
    return image;
}

// A red round sign with a white question mark: the picture of a missing program.
QImage missingProgramPicture(int scale = 1) {
    QImage image(PictureSize * scale, PictureSize * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xa4, 0x00, 0x00), 1.5));
    painter.setBrush(QColor(0xef, 0x29, 0x29));
    painter.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    QPainterPath hook;
    hook.moveTo(11.5, 12.5);
    hook.arcTo(QRectF(11.5, 7, 9, 9), 180, -270);
    hook.lineTo(16, 19);
    painter.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(hook);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(16, 24), 2.1, 2.1);
    return image;
}

// Every fill of the list scans the shortcut table for its category; SQLite's default 2 MB
// page cache is outgrown by a few thousand icons and would make every scan re-read the file.
// The cache grows only as far as the table does.
const int PageCacheKibibytes = 16384;

void attach(const QSqlDatabase& db, const QString& path, const TStoreTableFile& file) {
    QSqlQuery query = prepared(db, QStringLiteral("ATTACH DATABASE ? AS %1").arg(file.schema));
    query.addBindValue(path);
    execute(query);
    execute(db,
            QStringLiteral("PRAGMA %1.cache_size=-%2").arg(file.schema).arg(PageCacheKibibytes));
}

// Rollback journal and full sync: the tables often live on a removable drive.
void makeDurable(const QSqlDatabase& db, const TStoreTableFile& file) {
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
        return Tdm::tr("文件不是 SQLite 数据库");
    const uchar* bytes = reinterpret_cast<const uchar*>(header.constData());
    const quint16 storedPageSize = qFromBigEndian<quint16>(bytes + 16);
    const qint64 pageSize = storedPageSize == 1 ? 65536 : storedPageSize;
    const quint32 changeCounter = qFromBigEndian<quint32>(bytes + 24);
    const quint32 pageCount = qFromBigEndian<quint32>(bytes + 28);
    const quint32 validFor = qFromBigEndian<quint32>(bytes + 92);
    if (validFor == changeCounter && pageCount * pageSize > file.size())
        return Tdm::tr("文件不完整，后半部分缺失");
    return {};
}

// The columns the program uses that the table lacks (names compare without case, as in SQL).
QStringList missingColumns(const QSqlDatabase& db, const TStoreTableFile& file) {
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
void checkTable(const QSqlDatabase& db, const QString& path, const TStoreTableFile& file) {
    const QString tableQuery =
        QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type='table' AND name=?")
            .arg(file.schema);
    const bool hasTable = hasRow(db, tableQuery, QString::fromLatin1(file.table));
    const QString fault = headerFault(path);
    if (!fault.isEmpty())
        throw KeldaError(fault);
    if (!hasTable)
        throw KeldaError(Tdm::tr("文件中没有表 %1").arg(QString::fromLatin1(file.table)));
    const QStringList missing = missingColumns(db, file);
    if (!missing.isEmpty())
        throw KeldaError(Tdm::tr("表中缺少列 %1").arg(missing.join(", ")));
}

void detach(const QSqlDatabase& db, const TStoreTableFile& file) {
    QSqlQuery(db).exec(QStringLiteral("DETACH DATABASE %1").arg(file.schema));
}

QString damagedTableText(const QString& path, const QString& reason) {
    return Tdm::tr("表文件 %1 已损坏，或者不是 KELDA 的表（%2）。KELDA 没有改动这个文件。"
                   "请从备份恢复它，或者把它移到别处后重新启动 KELDA，"
                   "程序会新建一个空表")
        .arg(path, reason);
}

QString busyTableText(const QString& path) {
    return Tdm::tr("另一个程序正在使用快捷方式列表的表文件 %1，KELDA 等了一会儿仍然无法读写它。"
                   "列表没有改动，也没有损坏。请关闭那个程序后重试")
        .arg(path);
}

// A present file is only read here, never repaired or recreated; a refused one is let go.
void attachExistingTable(const QSqlDatabase& db, const QString& path, const TStoreTableFile& file) {
    try {
        attach(db, path, file);
        checkTable(db, path, file);
    } catch (const TEngineError& error) {
        detach(db, file);
        if (error.Fault() == TEngineFault::Busy)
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
void createTableFile(const QSqlDatabase& db, const QString& path, const TStoreTableFile& file) {
    const QString building = path + ".new";
    try {
        removeWithJournal(building);
        attach(db, building, file);
        makeDurable(db, file);
        execute(db, QString::fromLatin1(file.createStatement));
        detach(db, file);
        if (!QFile::rename(building, path))
            throw KeldaError(Tdm::tr("无法把 %1 改名为 %2").arg(building, path));
        attach(db, path, file);
        makeDurable(db, file);
    } catch (const KeldaError& error) {
        detach(db, file);
        removeWithJournal(building);
        throw KeldaError(Tdm::tr("无法创建表文件 %1（%2）。请确认驱动器没有写保护、空间足够，"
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
                           const TStoreTableFile& file) {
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

TQShortCut shortCutOfRow(const QSqlQuery& query) {
    TQShortCut shortCut;
    shortCut.GroupName = query.value(0).toString();
    shortCut.DisplayName = query.value(1).toString();
    shortCut.FileName = query.value(2).toString();
    shortCut.Parameters = query.value(3).toString();
    shortCut.IconBitmap = PictureFromBmp(query.value(4).toByteArray());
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

const char* const ShortCutColumns =
    "SELECT ShortCutGroupName, SCTEXT, FileName, Parameters, FICON FROM sc.t_sc";

// A read-only connection of its own to one table file, closed and removed when it goes; it
// belongs to the thread that made it.
class ReadConnection {
public:
    explicit ReadConnection(const QString& path)
        : m_name(NextConnectionName(QStringLiteral("kelda_reader_"))) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (!db.open())
            throw KeldaError(EngineText(db.lastError()));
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
QString Tdm::NotOpen(const QString& reason) {
    return tr("快捷方式库没有打开，操作没有执行：%1").arg(reason);
}

Tdm::Tdm() : m_shortCutFault(NotOpen(tr("数据文件夹还没有准备好"))), m_groupFault(m_shortCutFault) {
    LoadPictures();
}

Tdm::~Tdm() {
    DataModuleDestroy();
}

void Tdm::LoadPictures() {
    const auto addBothSizes = [](TImageList& list, const QString& name) {
        list.Add(compiledPicture(name), compiledPicture(name, 2));
    };
    for (int i = 0; i < CategoryPictureCount; ++i)
        addBothSizes(ImageList1, QStringLiteral("category/%1").arg(i));
    ImageList2.Add(missingProgramPicture(), missingProgramPicture(2));
    for (int i = PictureBat; i <= PictureOther; ++i)
        addBothSizes(ImageList2, QStringLiteral("filetype/%1").arg(i));
}

void Tdm::DataModuleCreate() {
    MissingFileBitmap = ImageList2.Image(PictureMissing);
    BatFileBitmap = ImageList2.Image(PictureBat);
    ComFileBitmap = ImageList2.Image(PictureCom);
    OtherFileBitmap = ImageList2.Image(PictureOther);

    const QString folder = ExtractFolderPart(QString::fromStdString(platform().executablePath()));
    // The table paths use the separator that the executable's path uses.
    const QString separator = folder.endsWith('\\') ? QStringLiteral("\\") : QStringLiteral("/");
    DataPath = folder + "data";
    if (!QFileInfo(DataPath).isDir() && !QDir().mkdir(DataPath)) {
        m_shortCutFault = m_groupFault =
            NotOpen(tr("无法创建数据文件夹 %1。请确认驱动器没有写保护、空间足够，"
                       "然后重新启动 KELDA")
                        .arg(DataPath));
        throw KeldaError("Cannot create " + DataPath);
    }
    m_separator = separator;
    Usage.Load(DataPath + separator + QStringLiteral("usage.dat"));
    ShortCutTable = QuoteString(TablePath(Table::ShortCuts));
    GroupTable = QuoteString(TablePath(Table::Groups));
    OpenStore();
}

// Each table file is opened and refused on its own: a damaged shortcut table leaves the
// categories usable, and only what needs the refused file fails, with its error.
void Tdm::OpenStore() {
    m_connectionName = NextConnectionName(QStringLiteral("kelda_store_"));
    m_busyAtOpen = false;
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_connectionName);
    db.setDatabaseName(":memory:");
    // A file another program holds is waited for this long before the user is asked.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyWaitMilliseconds));
    if (!db.open()) {
        m_shortCutFault = m_groupFault = EngineText(db.lastError());
        throw KeldaError(m_shortCutFault);
    }
    try {
        TBackups(DataPath).FinishInterruptedRestore();
    } catch (const KeldaError& error) {
        m_shortCutFault = m_groupFault = QString::fromUtf8(error.what());
        throw;
    }
    const TableOpening shortCuts =
        openTableFile(db, TablePath(Table::ShortCuts), ShortCutTableFile);
    const TableOpening groups = openTableFile(db, TablePath(Table::Groups), GroupTableFile);
    m_shortCutFault = shortCuts.fault;
    m_groupFault = groups.fault;
    m_busyAtOpen = shortCuts.busy || groups.busy;
    QStringList faults{m_shortCutFault, m_groupFault};
    faults.removeAll(QString());
    if (!faults.isEmpty())
        throw KeldaError(faults.join('\n'));
}

void Tdm::DataModuleDestroy() {
    MissingFileBitmap = QImage();
    BatFileBitmap = QImage();
    ComFileBitmap = QImage();
    OtherFileBitmap = QImage();
    CloseStore();
}

bool Tdm::IsOpen() const {
    return !m_connectionName.isEmpty() && m_shortCutFault.isEmpty() && m_groupFault.isEmpty();
}

void Tdm::CloseStore() {
    m_shortCutFault = m_groupFault = NotOpen(tr("快捷方式库已关闭，请稍后再试"));
    if (m_connectionName.isEmpty())
        return;
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

void Tdm::ReopenStore() {
    CloseStore();
    DataModuleCreate();
}

QSqlDatabase Tdm::Database(Table table) const {
    const QString& fault = table == Table::ShortCuts ? m_shortCutFault : m_groupFault;
    if (!fault.isEmpty())
        throw KeldaError(fault);
    return QSqlDatabase::database(m_connectionName, false);
}

QString Tdm::TablePath(Table table) const {
    const TStoreTableFile& file = table == Table::ShortCuts ? ShortCutTableFile : GroupTableFile;
    return DataPath + m_separator + QString::fromLatin1(file.fileName);
}

QString Tdm::TablePaths(const Tables& tables) const {
    QStringList paths;
    for (Table table : tables)
        paths << TablePath(table);
    return paths.join(tr("、"));
}

bool Tdm::HeldByAnotherProgram() const {
    return m_busyAtOpen;
}

void Tdm::SetBusyAnswer(std::function<bool(const QString&)> retry) {
    m_busyAnswer = std::move(retry);
}

// From now on the store refuses the file as it does a file found damaged at start, until it
// is opened again after a restore or at the next start.
void Tdm::RefuseDamaged(Table table, const QString& message) const {
    (table == Table::ShortCuts ? m_shortCutFault : m_groupFault) = message;
}

bool Tdm::PassesQuickCheck(Table table) const {
    const TStoreTableFile& file = table == Table::ShortCuts ? ShortCutTableFile : GroupTableFile;
    try {
        QSqlQuery query =
            prepared(Database(table), QStringLiteral("PRAGMA %1.quick_check(1)").arg(file.schema));
        execute(query);
        return nextRow(query) && query.value(0).toString() == QLatin1String("ok");
    } catch (const TEngineError& error) {
        return error.Fault() != TEngineFault::Damaged;
    }
}

// Names the files and what to do. Damage makes the store refuse the damaged files; the
// error says that a restore may mend it.
KeldaError Tdm::Told(const TEngineError& error, const Tables& tables) const {
    switch (error.Fault()) {
    case TEngineFault::Damaged: {
        Tables damaged;
        for (Table table : tables)
            if (!PassesQuickCheck(table))
                damaged.append(table);
        if (damaged.isEmpty())
            damaged = tables;
        const QString message =
            damagedTableText(TablePaths(damaged), tr("KELDA 在使用时发现它已损坏"));
        for (Table table : damaged)
            RefuseDamaged(table, message);
        return KeldaError(message);
    }
    case TEngineFault::ReadOnly:
        return KeldaError(tr("无法写入表文件 %1：文件、它所在的文件夹或驱动器不允许写入"
                             "（也许有写保护）。列表没有改动。请去掉写保护后再试")
                              .arg(TablePaths(tables)));
    case TEngineFault::Full:
        return KeldaError(tr("无法写入表文件 %1：驱动器已满。列表没有改动。请腾出空间后再试")
                              .arg(TablePaths(tables)));
    case TEngineFault::Busy:
        return KeldaError(busyTableText(TablePaths(tables)));
    case TEngineFault::Other:
        break;
    }
    return error;
}

template <typename Operation>
auto Tdm::Run(const Tables& tables, Operation operation) const -> decltype(operation()) {
    for (;;) {
        try {
            return operation();
        } catch (const TEngineError& error) {
            if (error.Fault() == TEngineFault::Busy && m_busyAnswer &&
                m_busyAnswer(busyTableText(TablePaths(tables))))
                continue;
            const KeldaError told = Told(error, tables);
            if (error.Fault() == TEngineFault::Damaged)
                throw TStoreDamaged(told.what());
            throw told;
        }
    }
}

void Tdm::CheckTables(const Tables& tables) const {
    Run(tables, [&] {
        Tables damaged;
        for (Table table : tables)
            if (!PassesQuickCheck(table))
                damaged.append(table);
        if (damaged.isEmpty())
            return;
        const QString message =
            damagedTableText(TablePaths(damaged), tr("KELDA 在写入前检查时发现它已损坏，没有写入"));
        for (Table table : damaged)
            RefuseDamaged(table, message);
        throw TStoreDamaged(message);
    });
}

bool Tdm::ShortCutExists(const QString& fileName) const {
    return Run({Table::ShortCuts}, [&] {
        return hasRow(Database(Table::ShortCuts), "SELECT 1 FROM sc.t_sc WHERE FileName=?",
                      fileName);
    });
}

void Tdm::AddShortCut(TQShortCut& shortCut) {
    Run({Table::ShortCuts}, [&] {
        const QSqlDatabase db = Database(Table::ShortCuts);
        shortCut.CaptureIcon();
        insertShortCut(db, shortCut);
    });
}

void Tdm::AddShortCuts(TQShortCutList& shortCuts) {
    CheckTables({Table::ShortCuts});
    Run({Table::ShortCuts}, [&] {
        const QSqlDatabase db = Database(Table::ShortCuts);
        // The programs are read before the tables are locked.
        for (TQShortCut& shortCut : shortCuts)
            shortCut.CaptureIcon();
        Transaction transaction(db);
        for (const TQShortCut& shortCut : shortCuts)
            insertShortCut(db, shortCut);
        transaction.commit();
    });
}

void Tdm::DeleteShortCut(const TQShortCut& shortCut) {
    Run({Table::ShortCuts}, [&] {
        executeSingleRow(Database(Table::ShortCuts), "DELETE FROM sc.t_sc WHERE FileName=?",
                         {shortCut.FileName});
    });
    Usage.Forget(shortCut.FileName);
}

void Tdm::UpdateShortCut(const QString& oldFileName, const TQShortCut& shortCut) {
    Run({Table::ShortCuts}, [&] {
        executeSingleRow(Database(Table::ShortCuts),
                         "UPDATE sc.t_sc SET ShortCutGroupName=?, SCTEXT=?, Parameters=?"
                         " WHERE FileName=?",
                         {shortCut.GroupName, shortCut.DisplayName,
                          textOrEmpty(shortCut.Parameters), oldFileName});
    });
}

void Tdm::LoadShortCuts(const QString& groupName, TQShortCutList& list) const {
    list.clear();
    Run({Table::ShortCuts}, [&] {
        list.clear();
        QSqlQuery query = prepared(Database(Table::ShortCuts),
                                   QString::fromLatin1(ShortCutColumns) +
                                       " WHERE ShortCutGroupName=? ORDER BY FileName");
        query.addBindValue(groupName);
        execute(query);
        while (nextRow(query))
            list.append(shortCutOfRow(query));
    });
}

void Tdm::LoadIconBitmaps(TQShortCutList& shortCuts) const {
    if (shortCuts.isEmpty())
        return;
    QHash<QString, int> positionOf;
    for (int i = 0; i < shortCuts.size(); ++i)
        positionOf.insert(shortCuts.at(i).FileName, i);
    QStringList marks;
    for (int i = 0; i < positionOf.size(); ++i)
        marks.append(QStringLiteral("?"));
    Run({Table::ShortCuts}, [&] {
        QSqlQuery query = prepared(Database(Table::ShortCuts),
                                   "SELECT FileName, FICON FROM sc.t_sc WHERE FileName IN (" +
                                       marks.join(',') + ')');
        for (auto position = positionOf.cbegin(); position != positionOf.cend(); ++position)
            query.addBindValue(position.key());
        execute(query);
        while (nextRow(query)) {
            const int position = positionOf.value(query.value(0).toString(), -1);
            if (position >= 0)
                shortCuts[position].IconBitmap = PictureFromBmp(query.value(1).toByteArray());
        }
    });
}

TTableFilePaths Tdm::OpenTableFilePaths() const {
    Database(Table::ShortCuts);
    Database(Table::Groups);
    return {TablePath(Table::ShortCuts), TablePath(Table::Groups)};
}

QString Tdm::ChangeMark() const {
    if (!IsOpen())
        return m_connectionName;
    QSqlQuery query = prepared(Database(Table::ShortCuts), "SELECT total_changes()");
    execute(query);
    return m_connectionName + ':' + (nextRow(query) ? query.value(0).toString() : QString());
}

TQShortCutList Tdm::ReadCategorisedShortCuts(const TTableFilePaths& files,
                                             const std::atomic<bool>& stop) {
    QHash<QString, int> positionOf;
    {
        const ReadConnection groups(files.groups);
        QSqlQuery query = groups.query("SELECT groupname FROM t_scg ORDER BY groupindex");
        while (nextRow(query))
            positionOf.insert(query.value(0).toString(), positionOf.size());
    }
    QList<TQShortCutList> byCategory(positionOf.size());
    const ReadConnection shortCuts(files.shortCuts);
    QSqlQuery query = shortCuts.query(
        "SELECT ShortCutGroupName, SCTEXT, FileName, Parameters FROM t_sc ORDER BY FileName");
    while (!stop.load(std::memory_order_relaxed) && nextRow(query)) {
        const auto position = positionOf.constFind(query.value(0).toString());
        if (position == positionOf.cend())
            continue;
        TQShortCut shortCut;
        shortCut.GroupName = position.key();
        shortCut.DisplayName = query.value(1).toString();
        shortCut.FileName = query.value(2).toString();
        shortCut.Parameters = query.value(3).toString();
        byCategory[*position].append(std::move(shortCut));
    }
    TQShortCutList all;
    for (TQShortCutList& category : byCategory)
        all.append(std::move(category));
    return all;
}

void Tdm::LoadGroups(TQShortCutGroupList& list) const {
    const int kept = list.size();
    Run({Table::Groups}, [&] {
        list.resize(kept);
        QSqlQuery query =
            prepared(Database(Table::Groups),
                     "SELECT groupname, imageindex FROM scg.t_scg ORDER BY groupindex");
        execute(query);
        while (nextRow(query)) {
            TQShortCutGroup group;
            group.GroupName = query.value(0).toString();
            group.ImageIndex = query.value(1).toInt();
            list.append(group);
        }
    });
}

bool Tdm::GroupExists(const QString& groupName) const {
    return Run({Table::Groups}, [&] {
        return hasRow(Database(Table::Groups), "SELECT 1 FROM scg.t_scg WHERE groupname=?",
                      groupName);
    });
}

void Tdm::AddGroup(const TQShortCutGroup& group) {
    Run({Table::Groups}, [&] {
        const QSqlDatabase db = Database(Table::Groups);
        Transaction transaction(db);
        insertGroup(db, highestGroupNumber(db) + 1, group);
        transaction.commit();
    });
}

void Tdm::UpdateGroup(const QString& oldName, const TQShortCutGroup& group) {
    CheckTables({Table::ShortCuts, Table::Groups});
    Run({Table::ShortCuts, Table::Groups}, [&] {
        const QSqlDatabase db = Database(Table::ShortCuts);
        Database(Table::Groups);
        Transaction transaction(db);
        QSqlQuery row =
            prepared(db, "UPDATE scg.t_scg SET groupname=?, imageindex=? WHERE groupname=?");
        row.addBindValue(group.GroupName);
        row.addBindValue(group.ImageIndex);
        row.addBindValue(oldName);
        executeSingleRow(row);
        QSqlQuery members =
            prepared(db, "UPDATE sc.t_sc SET ShortCutGroupName=? WHERE ShortCutGroupName=?");
        members.addBindValue(group.GroupName);
        members.addBindValue(oldName);
        execute(members);
        transaction.commit();
    });
}

void Tdm::SetGroupIndex(const QString& groupName, int index) {
    Run({Table::Groups}, [&] {
        executeSingleRow(Database(Table::Groups),
                         "UPDATE scg.t_scg SET groupindex=? WHERE groupname=?", {index, groupName});
    });
}

void Tdm::DeleteGroup(const QString& groupName) {
    Run({Table::Groups}, [&] {
        executeSingleRow(Database(Table::Groups), "DELETE FROM scg.t_scg WHERE groupname=?",
                         {groupName});
    });
}

void Tdm::SetGroupOrder(const QStringList& names) {
    Run({Table::Groups}, [&] {
        const QSqlDatabase db = Database(Table::Groups);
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

void Tdm::LoadAllShortCuts(TQShortCutList& list) const {
    QList<TQShortCutList> none;
    LoadShortCutsByCategory({}, none, list);
}

// The rows come in key order, which costs no sort; they are then sorted out by category here,
// where moving a record moves no picture, instead of by the engine, which would sort every
// icon along.
void Tdm::LoadShortCutsByCategory(const TQShortCutGroupList& groups,
                                  QList<TQShortCutList>& byCategory, TQShortCutList& others) const {
    QHash<QString, int> positionOf;
    for (int i = 0; i < groups.size(); ++i)
        positionOf.insert(groups.at(i).GroupName, i);
    Run({Table::ShortCuts}, [&] {
        byCategory = QList<TQShortCutList>(groups.size());
        others.clear();
        QSqlQuery query = prepared(Database(Table::ShortCuts),
                                   QString::fromLatin1(ShortCutColumns) + " ORDER BY FileName");
        execute(query);
        while (nextRow(query)) {
            TQShortCut shortCut = shortCutOfRow(query);
            const auto position = positionOf.constFind(shortCut.GroupName);
            (position == positionOf.cend() ? others : byCategory[*position])
                .append(std::move(shortCut));
        }
    });
    std::stable_sort(others.begin(), others.end(), [](const TQShortCut& a, const TQShortCut& b) {
        return codePointLess(a.GroupName, b.GroupName);
    });
}

void Tdm::AddRecords(const TQShortCutGroupList& groups, const TQShortCutList& shortCuts) {
    CheckTables({Table::ShortCuts, Table::Groups});
    Run({Table::ShortCuts, Table::Groups}, [&] {
        const QSqlDatabase db = Database(Table::ShortCuts);
        Database(Table::Groups);
        Transaction transaction(db);
        int number = highestGroupNumber(db);
        for (const TQShortCutGroup& group : groups)
            insertGroup(db, ++number, group);
        for (const TQShortCut& shortCut : shortCuts)
            insertShortCut(db, shortCut);
        transaction.commit();
    });
}
