/*
 * Decides at start whether this process goes on. It tries to take the platform's single-instance
 * guard, and when another process holds it, keeps asking that instance to show its window, polling
 * every 100 ms until the patience runs out.
 */
#include "SingleInstance.h"

#include "Platform.h"
#include "UiKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

const char* const InstanceName = "KELDA";

// Tries once at once, then every 100 ms. With a patience of zero it makes exactly one attempt,
// since the elapsed time is already at least zero; the default three seconds allows about thirty
// more tries.
bool signalRunningInstance(std::chrono::milliseconds patience) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (platform().signalRunningInstance(InstanceName))
            return true;
        if (waited.elapsed() >= patience.count())
            return false;
        QThread::msleep(100);
    }
}

} // namespace

bool takeSingleInstance(std::chrono::milliseconds patience) {
    if (platform().acquireSingleInstance(InstanceName))
        return true;
    const QString fault = QString::fromStdString(platform().singleInstanceFault());
    if (!fault.isEmpty()) {
        // Two copies writing one list could lose changes: without the guard, none starts.
        showMessage(QCoreApplication::translate(
                        "SingleInstance",
                        "KELDA无法启动：无法创建单实例锁 %1，因此无法确认是否已有KELDA在运行。"
                        "为避免两个KELDA同时修改同一列表，本次没有启动。请移走该位置上的文件或"
                        "文件夹后再启动KELDA。")
                        .arg(fault),
                    QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
    // Whether or not the signal gets through, this start ends: the other instance holds the guard.
    if (!signalRunningInstance(patience))
        showMessage(QCoreApplication::translate(
                        "SingleInstance",
                        "KELDA已经在运行，但它没有回应显示窗口的请求（它可能正在显示一个对话框）。"
                        "请在任务栏或系统托盘中找到它。"),
                    QMessageBox::Information, QMessageBox::Ok);
    return false;
}
