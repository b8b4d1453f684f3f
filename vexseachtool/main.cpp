// The program: crash reports, Qt without the OpenGL it does not use, one running copy per
// user (a copy that cannot make its lock says why and ends), settings, translation and
// icon, the event bus and the device store (which starts the device SDK), the main window
// and the event loop; then the teardown, and a fresh copy when the loop asked for a
// restart.
#include <sys/mman.h>

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

#include <cstdlib>
#include <cstring>

#include "appevents.h"
#include "appglobal.h"
#include "lockfailure.h"
#include "openglchoice.h"
#include "qsettingmanage.h"
#include "resourcesdir.h"
#include "vexdevicesdk.h"
#include "vexlog.h"
#include "vexseachtool.h"
#include "vs_crash_report.h"
#include "vs_restart.h"
#include "vs_single_instance.h"

namespace {

// The lock that keeps the program to one running copy per user.
const char *const kInstanceKey = "VexSeachTool-666666";
// Set to "segv" to make the running program crash once its window shows: the crash report
// and the death by the signal are checked from outside.
const char *const kCrashSwitch = "VEXSEACHTOOL_CRASH";

QString TranslationFile(const QString &language) {
    return GetResourcesDir() + (language == "0" ? "/Language/vexseachtool_zh.qm" : "/Language/vexseachtool_en.qm");
}

void ProvokeCrashWhenAsked() {
    const char *crash = getenv(kCrashSwitch);
    if (crash == nullptr || strcmp(crash, "segv") != 0)
        return;
    QTimer::singleShot(0, [] {
        void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int *>(page) = 1;
    });
}

// Where the lock and crash reports went, for whoever reads the log after a crash or a
// refused start.
void LogPrivateFolders(const SingleInstance &instance) {
    const PrivateDirChoice &folder = instance.Folder();
    if (!folder.refused.empty())
        VEX_LOG_ERR("runtime folder %s %s: the lock goes to %s\n", folder.refused.c_str(),
                    PrivateDirFaultText(folder.refusedFault), folder.path.c_str());
    char reports[4096];
    if (vs_crash_report_folder(reports, sizeof reports) == 0)
        VEX_LOG_TRACE("crash reports go to %s\n", reports);
    else
        VEX_LOG_ERR("crash reports have no folder of this user's to go to\n");
}

}  // namespace

int main(int argc, char *argv[]) {
    const bool crashReports = vs_crash_report_install() == 0;
    vs_crash_report_lock();

    LeaveOutUnusedOpenGl();
    QApplication app(argc, argv);
    app.setStyle(QStyleFactory::create("Fusion"));
    if (!crashReports)
        VEX_LOG_ERR("crash reports could not be installed\n");

    SingleInstance instance(kInstanceKey);
    const SingleInstance::Result lock = instance.Acquire();
    if (lock == SingleInstance::HELD_ELSEWHERE)
        return 0;
    LogPrivateFolders(instance);

    g_SettingManage.Load(GetResourcesDir() + "/VSearchTool.ini");
    QTranslator translator;
    if (translator.load(TranslationFile(g_SettingManage.GetValue(BASIC_LANGUAGE).toString())))
        app.installTranslator(&translator);
    if (lock == SingleInstance::UNAVAILABLE) {
        const PrivateDirFault fault = instance.Folder().fault;
        if (fault == PrivateDirFault::NONE)
            VEX_LOG_ERR("single-instance lock %s cannot be written\n", qPrintable(instance.LockPath()));
        else
            VEX_LOG_ERR("single-instance lock %s cannot be made: its folder %s\n", qPrintable(instance.LockPath()),
                        PrivateDirFaultText(fault));
        ShowLockFailure(instance.LockPath(), fault);
        return 1;
    }
    app.setWindowIcon(QIcon(VexAppIcon(g_SettingManage.GetValue(BASIC_CUSTOMIZATION).toInt())));
    RegisterRecordMetaTypes();

    VexDeviceSdk sdk;
    if (InitGlobal(&sdk) != 0) {
        VEX_LOG_ERR("the event bus or the device store could not start\n");
        UninitGlobal();
        return 1;
    }

    int code = 0;
    {
        VexSeachTool window(&sdk);
        window.show();
        ProvokeCrashWhenAsked();
        code = app.exec();
        // The window's workers go before the bus, the store and the SDK they use.
        window.StopWorkers();
        UninitGlobal();
        if (code == kRestartExitCode) {
            instance.Release();
            if (!StartFreshCopy(QCoreApplication::applicationFilePath()))
                VEX_LOG_ERR("the restarted program could not be started\n");
        }
    }
    // What the window let go of on its way out for the event loop to delete (a preview's
    // sound devices) goes now, the loop having ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
