#include "RunApplication.h"

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTranslator>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "AppMarkers.h"
#include "AppStyleSheet.h"
#include "CAppGlobalInitThread.h"
#include "CEndingSignals.h"
#include "CMainWidget.h"
#include "CStartAnimation.h"
#include "Core/PathText.h"
#include "EngineSetupCalls.h"
#include "RootArguments.h"
#include "ScanResultsRelease.h"

namespace {

// What the run builds, destroyed in the reverse order by ShutDown.
struct tagRunObjects {
    // What the application object was given as root; it keeps pointers into it.
    std::vector<std::string> qtArguments;
    std::vector<char*> qtArgv;
    int qtArgc = 0;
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

// Exit code of a start as root with an argument it does not take.
constexpr int kRefusedArguments = 2;

// As root Qt gets the program's name alone and the markers come from the
// arguments given; otherwise Qt takes its options out first, as it always did.
tagAppMarkers MakeApplication(int& argc, char** argv, tagRunObjects& run)
{
    if (geteuid() != 0) {
        run.application = std::make_unique<QApplication>(argc, argv);
        return ScanMarkers(argc, argv);
    }
    run.qtArguments = RootQtArguments();
    for (std::string& argument : run.qtArguments) run.qtArgv.push_back(argument.data());
    run.qtArgc = static_cast<int>(run.qtArguments.size());
    run.qtArgv.push_back(nullptr);
    run.application = std::make_unique<QApplication>(run.qtArgc, run.qtArgv.data());
    return ScanMarkers(argc, argv);
}

int Run(int& argc, char** argv, tagRunObjects& run, const tagRunHooks& hooks)
{
    if (geteuid() == 0) {
        if (const int refused = RefusedAsRoot(argc, argv)) {
            std::cerr << "tolvarecmac: refused as root, an argument the program does not take: \""
                      << (argv[refused] != nullptr ? argv[refused] : "") << "\"\n";
            return kRefusedArguments;
        }
    }
    ShareHeapArenas();
    QCoreApplication::setSetuidAllowed(true);
    const tagAppMarkers markers = MakeApplication(argc, argv, run);
    if (NeedsRelaunch(markers, geteuid() == 0)) {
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
    // From here a stop by signal ends the event loop below, and the run
    // ends as a close of the window ends it.
    if (CEndingSignals* ending = CEndingSignals::Install(*run.application))
        QObject::connect(ending, &CEndingSignals::signalEnding, run.application.get(),
                         [](int signal) { QCoreApplication::exit(CEndingSignals::kExitBase + signal); });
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
