#include "Platform.h"
#include "uDataModule.h"
#include "uFallbackFont.h"
#include "uFrmMain.h"
#include "uLanguage.h"
#include "uSettings.h"
#include "uSingleInstance.h"
#include "uStoreAtStart.h"
#include "uUiKit.h"

#include <QTimer>

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    // Before the guard: a start that cannot go on says why in the interface's language.
    InstallTranslations(StoredInterfaceLanguage());
    if (!TakeSingleInstance())
        return 0;
    PrepareSettingsAtStart();
    ApplyApplicationFont(StoredInterfaceLanguage());
    AddFallbackChineseFont(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    if (const QString problem = DriveSettingsProblem(); !problem.isEmpty())
        ShowStandardError(problem);

    dm = new Tdm;
    OpenStoreAtStart(*dm);
    frmMain = new TfrmMain;
    platform().listenForSignals("KELDA", [] { Guarded([] { frmMain->ShowForFind(); }); });
    frmMain->ApplyGlobalHotKey();
    if (frmMain->ShowMainFormAtStart())
        frmMain->show();
    // Benchmark hook: the start-up benchmark times the start until the loop is first idle.
    if (qEnvironmentVariableIsSet("KELDA_QUIT_WHEN_IDLE"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    // The rolling backup: a second after the start, then every hour.
    frmMain->StartIdleBackups();
    app.exec();

    delete frmMain;
    frmMain = nullptr;
    delete dm;
    dm = nullptr;
    return 0;
}
