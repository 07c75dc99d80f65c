#include "Platform.h"
#include "uBackup.h"
#include "uDataModule.h"
#include "uFrmMain.h"
#include "uUiKit.h"

#include <QTimer>

#include <chrono>

namespace {

// The rolling backup runs a moment after the window is up, once its first paint is done and
// the loop is idle (a zero timer may fire before a windowing system has even asked for that
// paint), and again every hour for a program that stays in the tray for days. A failing
// backup is one line in the status bar, never a box.
void ScheduleIdleBackups(QTimer& hourly, TIdleBackup& idleBackup) {
    const auto run = [&idleBackup] { idleBackup.Run(*dm); };
    QObject::connect(&hourly, &QTimer::timeout, run);
    hourly.start(std::chrono::hours(1));
    QTimer::singleShot(std::chrono::seconds(1), run);
}

} // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    if (!platform().acquireSingleInstance("KELDA"))
        return 0;
    platform().importPersistentEnvironment();

    dm = new Tdm;
    Guarded([] { dm->DataModuleCreate(); });
    frmMain = new TfrmMain;
    if (frmMain->ShowMainFormAtStart())
        frmMain->show();
    // Benchmark hook: the start-up benchmark times the start until the loop is first idle.
    if (qEnvironmentVariableIsSet("KELDA_QUIT_WHEN_IDLE"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    TIdleBackup idleBackup([](const QString& failure) { frmMain->ShowStatus(failure); });
    QTimer hourlyBackup;
    ScheduleIdleBackups(hourlyBackup, idleBackup);
    app.exec();

    delete frmMain;
    frmMain = nullptr;
    delete dm;
    dm = nullptr;
    return 0;
}
