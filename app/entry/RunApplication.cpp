#include "RunApplication.h"

#include <QApplication>
#include <QFile>
#include <QTranslator>

#include <unistd.h>

#include <memory>

#include "AppMarkers.h"
#include "AppStyleSheet.h"
#include "CAppGlobalInitThread.h"
#include "CMainWidget.h"
#include "CStartAnimation.h"
#include "Core/PathText.h"
#include "EngineSetupCalls.h"
#include "ScanResultsRelease.h"

namespace {

// What the run builds, destroyed in the reverse order by ShutDown.
struct tagRunObjects {
    std::unique_ptr<QApplication> application;
    std::unique_ptr<CMainWidget> window;
    std::unique_ptr<QTranslator> qtTranslator;
    std::unique_ptr<QTranslator> widgetsTranslator;
};

std::unique_ptr<QTranslator> InstallTranslator(const QString& path)
{
    auto translator = std::make_unique<QTranslator>();
    // Installed even when empty: a missing catalog leaves the texts as written.
    translator->load(path, QString(), QString(), QString());
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

void SetStyleSheet(QApplication& application, const QString& folder)
{
    QFile sheet(folder + "/Resources/stylesheet.qss");
    if (!sheet.open(QIODevice::ReadOnly)) return;
    application.setStyleSheet(StyleSheetText(sheet.readAll(), folder));
    sheet.close();
}

void Step(const tagRunHooks& hooks, const char* name)
{
    if (hooks.shutdownStep) hooks.shutdownStep(name);
}

// The workflow stops its work while the window still exists, so a close from
// the window manager in the middle of a scan ends the scan first.
void ShutDown(tagRunObjects& run, const tagRunHooks& hooks)
{
    if (run.window) {
        run.window->UninitializeWorkflow();
        Step(hooks, "workflow");
    }
    run.widgetsTranslator.reset();
    Step(hooks, "widgets translator");
    run.qtTranslator.reset();
    Step(hooks, "qt translator");
    run.window.reset();
    Step(hooks, "main window");
    run.application.reset();
    Step(hooks, "application");
    CAppGlobalInitThread::SetShutdownObserver(hooks.shutdownStep);
    CAppGlobalInitThread::Uninitialize();
    CAppGlobalInitThread::SetShutdownObserver(nullptr);
}

void ShutDownAfterFailure(tagRunObjects& run, const tagRunHooks& hooks)
{
    try {
        ShutDown(run, hooks);
    } catch (...) {
        // The run has failed already; its code is what the caller gets.
    }
}

int Run(int& argc, char** argv, tagRunObjects& run, const tagRunHooks& hooks)
{
    ShareHeapArenas();
    QCoreApplication::setSetuidAllowed(true);
    run.application = std::make_unique<QApplication>(argc, argv);
    if (NeedsRelaunch(ScanMarkers(argc, argv), geteuid() == 0)) {
        // The program's own file, not a name beside it that could be another.
        EngineLink::RelaunchAsRoot(BaseCore::ExecutablePath().c_str());
        run.application.reset();
        return 0;
    }
    (new CStartAnimation(nullptr))->exec();
    run.window = std::make_unique<CMainWidget>(nullptr);
    const QString folder = QCoreApplication::applicationDirPath();
    run.qtTranslator = InstallTranslator(folder + "/Resources/qt_zh_CN.qm");
    run.widgetsTranslator = InstallTranslator(folder + "/Resources/widgets.qm");
    SetStyleSheet(*run.application, folder);
    run.window->show();
    if (hooks.beforeEventLoop) hooks.beforeEventLoop(*run.window);
    const int result = run.application->exec();
    ShutDown(run, hooks);
    return result;
}

}  // namespace

int RunApplication(int argc, char** argv, const tagRunHooks& hooks)
{
    tagRunObjects run;
    try {
        return Run(argc, argv, run, hooks);
    } catch (int code) {
        ShutDownAfterFailure(run, hooks);
        return code;
    } catch (...) {
        ShutDownAfterFailure(run, hooks);
        return -1;
    }
}
