/*
 * Builds the test world that GUI tests drive: the constructor switches the UI test hooks on,
 * clears them and opens the store, and openWindow then puts a real main window over that store and
 * waits until it is shown. Helpers write categories and shortcuts straight into the store, find
 * the tab and list widgets by object name, and click tabs with a real mouse event. AppWorldTest
 * gives each test function a fresh world and checks on cleanup that no queued hook went unused.
 * listContents and the stored* helpers read the store back, so tests can compare its contents line
 * by line.
 */
#include "AppWorld.h"

#include "ShortcutRecord.h"
#include "UiKit.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QTest>

// The sandbox is declared before the store, so it is built first and the store opens inside the
// sandbox's environment; resetting the hooks stops queued answers from an earlier world carrying
// over.
AppWorld::AppWorld() {
    UiTestHooks::enable();
    UiTestHooks::reset();
    store.open();
}

// The window is deleted before the members are destroyed, because it was built on `store`.
AppWorld::~AppWorld() {
    closeWindow();
}

void AppWorld::openWindow() {
    // Closing first lets openWindow be called again to get a fresh window; deleting a null pointer
    // does nothing.
    closeWindow();
    mainWindow = new MainWindow(store);
    mainWindow->show();
    // On failure QVERIFY records it and returns from this function, so the test goes on with a
    // window that may not be exposed.
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow));
}

void AppWorld::closeWindow() {
    delete mainWindow;
    mainWindow = nullptr;
}

void AppWorld::addGroup(const QString& name, int imageIndex) {
    Category group;
    group.categoryName = name;
    group.pictureIndex = imageIndex;
    store.addCategory(group);
}

void AppWorld::addGroupTabs(const QStringList& names) {
    for (const QString& name : names)
        addGroup(name);
    // Needs an open window; the tabs are rebuilt once, after every name has been stored.
    mainWindow->loadCategoryTabs();
}

void AppWorld::addShortCut(const QString& group, const QString& display, const QString& fileName,
                           const QString& parameters, const QImage& icon) {
    Shortcut shortCut = shortCutRecord(group, display, fileName, parameters, icon);
    store.addShortcut(shortCut);
}

QListWidget* AppWorld::tabs() const {
    return mainWindow->findChild<QListWidget*>("categoryTabs");
}

QListWidget* AppWorld::list() const {
    return mainWindow->findChild<QListWidget*>("shortcutList");
}

void AppWorld::clickTab(const QString& group) {
    QList<QListWidgetItem*> found;
    for (int row = 0; row < tabs()->count(); ++row)
        if (tabs()->item(row)->data(MainWindow::CategoryNameRole).toString() == group)
            found.append(tabs()->item(row));
    // If the count is not 1, QCOMPARE returns here, so found.first() is never reached with an
    // empty list.
    QCOMPARE(found.size(), 1);
    // Scrolling first puts the item's rectangle inside the viewport; a tab scrolled out of view
    // would otherwise be clicked at a point outside the visible area.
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
    // Each test function gets a new world; the previous one was already destroyed in cleanup.
    m_world = std::make_unique<AppWorld>();
}

// The world goes first, so a failed check cannot leave the globals to the next test.
void AppWorldTest::cleanup() {
    const int pending = UiTestHooks::pendingCount();
    m_world.reset();
    QCOMPARE(pending, 0);
}

QString statusText() {
    return widget<QLabel>(*mainWindow, "statusLabel")->text();
}

CategoryList storedGroups(const ShortcutStore& store) {
    CategoryList groups;
    store.loadCategories(groups);
    return groups;
}

QStringList storedGroupNames(const ShortcutStore& store) {
    QStringList names;
    for (const Category& group : storedGroups(store))
        names.append(group.categoryName);
    return names;
}

ShortcutList storedShortCuts(const ShortcutStore& store, const QString& group) {
    ShortcutList shortCuts;
    store.loadShortcuts(group, shortCuts);
    return shortCuts;
}

namespace {

// Converting to ARGB32 lets equal pixels in different formats hash the same, and each row adds
// exactly width*4 bytes. A solidIcon gives "32x32 " followed by 12 hex digits, and a null image
// gives "no icon", which differs from every real icon.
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

QStringList listContents(const ShortcutStore& store) {
    QStringList lines;
    CategoryList groups;
    store.loadCategories(groups);
    for (const Category& group : groups)
        lines << QStringLiteral("category %1 picture %2")
                     .arg(group.categoryName)
                     .arg(group.pictureIndex);
    ShortcutList shortCuts;
    store.loadAllShortcuts(shortCuts);
    for (const Shortcut& shortCut : shortCuts)
        lines << QStringLiteral("shortcut %1 | %2 | %3 | %4 | %5")
                     .arg(shortCut.categoryName, shortCut.displayName, shortCut.fileName,
                          shortCut.parameters, pixelsOf(shortCut.icon));
    return lines;
}

// RGB32 makes every pixel opaque, so after the ARGB32 conversion in pixelsOf the alpha byte is
// always 0xff.
QImage solidIcon(QRgb colour) {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}
