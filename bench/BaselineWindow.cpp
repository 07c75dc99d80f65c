// The honest start-up baseline: a Qt program that shows what KELDA's window shows at start,
// with nothing of KELDA's own: a menu bar, a toolbar of ten Chinese captions beside pictures,
// one tab per category read through Qt SQL from the categories' table file (the first
// argument), an empty icon list and a status bar, in a main window of KELDA's size and in
// its font (宋体 at 12 pixels, a CJK font standing in for it), since the font's glyphs are a
// good part of what drawing the text costs.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

QIcon colouredPicture(int number) {
    QPixmap picture(32, 32);
    picture.fill(QColor::fromHsv(number * 37 % 360, 200, 220));
    return QIcon(picture);
}

QStringList storedCategories(const QString& tableFile) {
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "categories");
        db.setDatabaseName(tableFile);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.exec("SELECT groupname, imageindex FROM t_scg ORDER BY groupindex");
            while (query.next())
                names.append(query.value(0).toString());
        }
    }
    QSqlDatabase::removeDatabase("categories");
    return names;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("AR PL UMing CN"),
                                                        QStringLiteral("Noto Serif CJK SC"),
                                                        QStringLiteral("WenQuanYi Micro Hei")});
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    QMainWindow window;
    window.setWindowTitle("baseline");
    QMenu* file = window.menuBar()->addMenu("文件(&F)");
    file->addAction("退出");
    window.menuBar()->addMenu("帮助(&H)")->addAction("关于");

    QToolBar* toolbar = window.addToolBar("toolbar");
    const char* const captions[] = {"新建",     "删除", "新建", "修改", "删除",
                                    "物理删除", "查找", "刷新", "设置", "关于"};
    int number = 0;
    for (const char* caption : captions) {
        auto* button = new QToolButton(toolbar);
        button->setDefaultAction(new QAction(colouredPicture(number++), caption, button));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(32, 32));
        button->setAutoRaise(true);
        toolbar->addWidget(button);
    }

    auto* centre = new QWidget(&window);
    auto* layout = new QHBoxLayout(centre);
    auto* tabs = new QListWidget(centre);
    tabs->setFixedWidth(160);
    number = 0;
    for (const QString& name : storedCategories(argc > 1 ? QString::fromLocal8Bit(argv[1]) : ""))
        tabs->addItem(new QListWidgetItem(colouredPicture(number++), name));
    auto* list = new QListWidget(centre);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(32, 32));
    layout->addWidget(tabs);
    layout->addWidget(list, 1);
    window.setCentralWidget(centre);
    window.statusBar()->addWidget(new QLabel("就绪"), 1);

    window.resize(800, 600);
    window.show();
    // The same hook as KELDA's: leave as soon as the loop is idle after the window is shown.
    if (qEnvironmentVariableIsSet("KELDA_QUIT_WHEN_IDLE"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
