#include "AppWorld.h"

#include "ShortCutRecord.h"
#include "uUiKit.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QTest>

AppWorld::AppWorld() {
    UiTestHooks::enable();
    UiTestHooks::reset();
    dm = new Tdm;
    dm->DataModuleCreate();
}

AppWorld::~AppWorld() {
    closeWindow();
    delete dm;
    dm = nullptr;
}

void AppWorld::openWindow() {
    closeWindow();
    frmMain = new TfrmMain;
    frmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmMain));
}

void AppWorld::closeWindow() {
    delete frmMain;
    frmMain = nullptr;
}

void AppWorld::addGroup(const QString& name, int imageIndex) {
    TQShortCutGroup group;
    group.GroupName = name;
    group.ImageIndex = imageIndex;
    dm->AddGroup(group);
}

void AppWorld::addGroupTabs(const QStringList& names) {
    for (const QString& name : names)
        addGroup(name);
    frmMain->LoadGroupTabs();
}

void AppWorld::addShortCut(const QString& group, const QString& display, const QString& fileName,
                           const QString& parameters, const QImage& icon) {
    TQShortCut shortCut = shortCutRecord(group, display, fileName, parameters, icon);
    dm->AddShortCut(shortCut);
}

QListWidget* AppWorld::tabs() const {
    return frmMain->findChild<QListWidget*>("RzTabControl1");
}

QListWidget* AppWorld::list() const {
    return frmMain->findChild<QListWidget*>("RzListView1");
}

void AppWorld::clickTab(const QString& group) {
    QList<QListWidgetItem*> found;
    for (int row = 0; row < tabs()->count(); ++row)
        if (tabs()->item(row)->data(TfrmMain::GroupNameRole).toString() == group)
            found.append(tabs()->item(row));
    QCOMPARE(found.size(), 1);
    tabs()->scrollToItem(found.first());
    QTest::mouseClick(tabs()->viewport(), Qt::LeftButton, {},
                      tabs()->visualItemRect(found.first()).center());
}

QStringList AppWorld::tabNames() const {
    QStringList names;
    for (int row = 0; row < tabs()->count(); ++row)
        names.append(tabs()->item(row)->text());
    return names;
}

QStringList AppWorld::listCaptions() const {
    QStringList captions;
    for (int row = 0; row < list()->count(); ++row)
        captions.append(list()->item(row)->text());
    return captions;
}

void AppWorldTest::initTestCase() {
    UiTestHooks::enable();
}

void AppWorldTest::init() {
    m_world = std::make_unique<AppWorld>();
}

// The world goes first, so a failed check cannot leave the globals to the next test.
void AppWorldTest::cleanup() {
    const int pending = UiTestHooks::pendingCount();
    m_world.reset();
    QCOMPARE(pending, 0);
}

QString statusText() {
    return widget<QLabel>(*frmMain, "RzStatusPane1")->text();
}

TQShortCutGroupList storedGroups() {
    TQShortCutGroupList groups;
    dm->LoadGroups(groups);
    return groups;
}

QStringList storedGroupNames() {
    QStringList names;
    for (const TQShortCutGroup& group : storedGroups())
        names.append(group.GroupName);
    return names;
}

TQShortCutList storedShortCuts(const QString& group) {
    TQShortCutList shortCuts;
    dm->LoadShortCuts(group, shortCuts);
    return shortCuts;
}

namespace {

QString pixelsOf(const QImage& image) {
    if (image.isNull())
        return QStringLiteral("no icon");
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < pixels.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(pixels.constScanLine(y)),
                                    pixels.width() * 4));
    return QStringLiteral("%1x%2 %3")
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(QString::fromLatin1(hash.result().toHex().left(12)));
}

} // namespace

QStringList listContents(const Tdm& store) {
    QStringList lines;
    TQShortCutGroupList groups;
    store.LoadGroups(groups);
    for (const TQShortCutGroup& group : groups)
        lines
            << QStringLiteral("category %1 picture %2").arg(group.GroupName).arg(group.ImageIndex);
    TQShortCutList shortCuts;
    store.LoadAllShortCuts(shortCuts);
    for (const TQShortCut& shortCut : shortCuts)
        lines << QStringLiteral("shortcut %1 | %2 | %3 | %4 | %5")
                     .arg(shortCut.GroupName, shortCut.DisplayName, shortCut.FileName,
                          shortCut.Parameters, pixelsOf(shortCut.IconBitmap));
    return lines;
}

QImage solidIcon(QRgb colour) {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}
