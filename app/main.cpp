#include "FallbackFont.h"
#include "InterfaceLanguage.h"
#include "MainWindow.h"
#include "Platform.h"
#include "PortableSettings.h"
#include "ShortcutStore.h"
#include "SingleInstance.h"
#include "StoreAtStart.h"
#include "UiKit.h"

#include <QTimer>

int main(int argc, char** argv) {
    Application app(argc, argv);
    // Before the guard: a start that cannot go on says why in the interface's language.
    installTranslations(storedInterfaceLanguage());
    if (!takeSingleInstance())
        return 0;
    prepareSettingsAtStart();
    applyApplicationFont(storedInterfaceLanguage());
    addFallbackChineseFont(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    if (const QString problem = driveSettingsProblem(); !problem.isEmpty())
        showStandardError(problem);

    ShortcutStore store;
    openStoreAtStart(store);
    mainWindow = new MainWindow(store);
    platform().listenForSignals("KELDA", [] { guarded([] { mainWindow->showForFind(); }); });
    mainWindow->applyGlobalHotKey();
    if (mainWindow->showMainFormAtStart())
        mainWindow->show();
    // Benchmark hook: the start-up benchmark times the start until the loop is first idle.
    if (qEnvironmentVariableIsSet("KELDA_QUIT_WHEN_IDLE"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    // The rolling backup: a second after the start, then every hour.
    mainWindow->startIdleBackups();
    app.exec();

    delete mainWindow;
    mainWindow = nullptr;
    return 0;
}
