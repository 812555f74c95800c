// The program's run as main() runs it: a start without a marker relaunches
// through the elevator and shows nothing; a "DebugNomal" start shows the
// splash, then the main window with the translators and the style sheet,
// and shuts down in order after the event loop.
#include "RunApplication.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CMainWidget.h"
#include "Core/ChildProcess.h"
#include "Core/EndingSignalTaker.h"
#include "Core/PathText.h"
#include "ElevatorRecord.h"
#include "EndingSignals.h"
#include "RecordingOpener.h"
#include "ScopedEnv.h"
#include "ScopedUserRights.h"
#include "Screenshot.h"
#include "TestFolder.h"

// Leaks of system libraries at exit, nothing of ours (see WidgetTests.supp).
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" TOLVAREC_LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0:print_suppressions=0";
}

namespace {

using Clock = std::chrono::steady_clock;

// As the program's main does, before any thread starts: GoogleTest's main
// is this program's.
[[maybe_unused]] const bool g_signalsTaken = (BaseCore::TakeEndingSignals(), true);

// The built program, which some cases start as a user does.
std::string Program() { return BuiltProgram(TOLVAREC_PROGRAM); }

int RunWith(std::vector<std::string> args, const tagRunHooks& hooks)
{
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return RunApplication(static_cast<int>(args.size()), argv.data(), hooks);
}

TEST(RunApplication, WithoutAMarkerTheProgramRelaunchesItselfAndShowsNothing)
{
    CRecordingOpener elevator;
    CScopedEnv env;
    env.Set("TOLVAREC_ELEVATOR", elevator.Script().c_str());
    // A plain user's start (root needs no relaunch), which shows no window.
    env.Set("QT_QPA_PLATFORM", "offscreen");
    const CScopedUserRights plainUser;
    // The virtual X server's display and authority, which the elevated
    // program needs to open its windows.
    const char* display = std::getenv("DISPLAY");
    const char* authority = std::getenv("XAUTHORITY");
    ASSERT_NE(display, nullptr);
    ASSERT_NE(authority, nullptr);
    bool windowShown = false;
    std::vector<std::string> steps;
    tagRunHooks hooks;
    hooks.beforeEventLoop = [&](CMainWidget&) { windowShown = true; };
    hooks.shutdownStep = [&](const char* step) { steps.push_back(step); };

    EXPECT_EQ(RunWith({"tolvarecmac"}, hooks), 0);
    EXPECT_FALSE(windowShown);
    EXPECT_TRUE(steps.empty()) << "no shutdown sequence after a relaunch";
    EXPECT_EQ(QCoreApplication::instance(), nullptr) << "the application object is gone";

    const std::string self = BaseCore::ExecutablePath();
    const std::vector<std::string> lines = AwaitRecord(elevator, 8);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"/usr/bin/env", std::string("DISPLAY=") + display,
                                        std::string("XAUTHORITY=") + authority, self, self, "AuthorInit"}));
}

// The built program itself: a start without a marker hands its own path
// twice and the marker to the elevator and ends at once with 0.
TEST(RunApplication, TheProgramWithoutAMarkerRelaunchesItselfAndExitsZero)
{
    CRecordingOpener elevator;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TOLVAREC_ELEVATOR", QString::fromStdString(elevator.Script()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform never frees its screens (see WidgetTests.supp).
    environment.insert("LSAN_OPTIONS", "suppressions=" TOLVAREC_LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0");
    program.setProcessEnvironment(environment);
    {
        const CScopedUserRights plainUser;  // root needs no relaunch
        if (access(Program().c_str(), X_OK) != 0) {
            GTEST_SKIP() << "the plain user cannot reach " << Program()
                         << " (a build folder in a home only its owner may enter)";
        }
        program.start(QString::fromStdString(Program()), QStringList());
    }
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const std::vector<std::string> lines = AwaitRecord(elevator, 8);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()),
              (std::vector<std::string>{Program(), Program(), "AuthorInit"}));
}

// Started by root (sudo, a root shell), where a machine without a polkit
// daemon could grant nothing: the window opens at once and a named elevator,
// which would run as root, is never called.
TEST(RunApplication, AsRootTheProgramRunsWithoutRelaunching)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    CRecordingOpener elevator;
    CScopedEnv env;
    env.Set("TOLVAREC_ELEVATOR", elevator.Script().c_str());
    bool shown = false;
    tagRunHooks hooks;
    hooks.beforeEventLoop = [&](CMainWidget& window) {
        shown = window.isVisible();
        QTimer::singleShot(0, &window, [&window] { window.close(); });
    };
    EXPECT_EQ(RunWith({"tolvarecmac"}, hooks), 0);
    EXPECT_TRUE(shown);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(elevator.Lines().empty()) << "the elevator must not run as root";
}

// Whether anything opened or read the watched files while the object lived.
class COpenWatch {
public:
    COpenWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~COpenWatch() { close(m_fd); }
    bool Watch(const std::string& path) { return inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS) >= 0; }
    bool Touched() const
    {
        char events[4096];
        return read(m_fd, events, sizeof(events)) > 0;
    }

private:
    int m_fd;
};

// Started by sudo with the caller's arguments: Qt's own options would have
// root load plugins from the caller's folder and read the caller's style
// sheet. The program refuses them before Qt starts, in one line.
TEST(RunApplication, AsRootTheCallersQtOptionsAreRefusedBeforeQtStarts)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    CTestFolder folder;
    const std::string plugins = folder.File("plugins");
    const std::string sheet = folder.File("sheet.qss");
    ASSERT_EQ(mkdir(plugins.c_str(), 0755), 0);
    ASSERT_TRUE(QFile(QString::fromStdString(sheet)).open(QIODevice::WriteOnly));
    COpenWatch watch;
    ASSERT_TRUE(watch.Watch(plugins));
    ASSERT_TRUE(watch.Watch(sheet));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without a display a start that reached Qt ends there instead of opening windows.
    environment.remove("DISPLAY");
    program.setProcessEnvironment(environment);
    program.start(QString::fromStdString(Program()), {"-platformpluginpath", QString::fromStdString(plugins),
                                                      "-stylesheet", QString::fromStdString(sheet), "AuthorInit"});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    const QByteArray errors = program.readAllStandardError();
    EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains("-platformpluginpath")) << errors.toStdString();
    EXPECT_FALSE(watch.Touched()) << "the caller's plugin folder or style sheet was opened";
}

// Started by root with a caller's Qt option that holds a marker, so the
// argument check takes it: Qt still gets the program's name alone and never
// reads the style sheet it names.
TEST(RunApplication, AsRootQtNeverSeesTheCallersArguments)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    CTestFolder folder;
    const std::string sheet = folder.File("AuthorInit.qss");
    ASSERT_TRUE(QFile(QString::fromStdString(sheet)).open(QIODevice::WriteOnly));
    COpenWatch watch;
    ASSERT_TRUE(watch.Watch(sheet));
    QStringList arguments;
    tagRunHooks hooks;
    hooks.beforeEventLoop = [&](CMainWidget& window) {
        arguments = QCoreApplication::arguments();
        QTimer::singleShot(0, &window, [&window] { window.close(); });
    };
    EXPECT_EQ(RunWith({"tolvarecmac", "-stylesheet=" + sheet}, hooks), 0);
    EXPECT_EQ(arguments, QStringList{"tolvarecmac"});
    EXPECT_FALSE(watch.Touched()) << "the caller's style sheet was opened";
}

// The program started with root's rights lent to another user, as a
// set-user-ID install would start it: that user could name, through
// SUDO_UID, whom root acts for, so the start is refused in one line.
class CLentRootProcess : public QProcess {
protected:
    void setupChildProcess() override
    {
        if (setresuid(CScopedUserRights::NobodyId(), 0, 0) != 0) _exit(126);
    }
};

TEST(RunApplication, AStartWithRootsRightsLentToAnotherUserIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    CLentRootProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without a display a start that reached Qt ends there instead of opening windows.
    environment.remove("DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(environment);
    program.start(QString::fromStdString(Program()), {"DebugNomal"});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    const QByteArray errors = program.readAllStandardError();
    EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains("set-user-ID")) << errors.toStdString();
}

TEST(RunApplication, DebugNomalShowsTheMainWindowAfterTheSplashAndShutsDownInOrder)
{
    std::vector<std::string> steps;
    bool shown = false;
    double startSeconds = 0;
    QString qtText;
    QString ourText;
    QString sheet;
    const Clock::time_point start = Clock::now();
    tagRunHooks hooks;
    hooks.beforeEventLoop = [&](CMainWidget& window) {
        startSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        shown = window.isVisible();
        qtText = QCoreApplication::translate("QPlatformTheme", "Cancel");
        ourText = QCoreApplication::translate("CMainWidget", "Tvr files(*.TVR);;All files (*.*)");
        sheet = qApp->styleSheet();
        QTimer::singleShot(500, &window, [&window] {
            const QImage picture = GrabScreenshot(&window, "main_window_after_start");
            EXPECT_TRUE(HasColourNear(picture, QRect(picture.width() / 2 - 120, 15, 240, 50), QColor(23, 142, 240), 10))
                << "the title bar's logo";
            EXPECT_TRUE(HasColourNear(picture, QRect(20, 90, 40, 40), QColor(249, 249, 249), 2)) << "the background";
            window.close();
        });
    };
    hooks.shutdownStep = [&](const char* step) { steps.push_back(step); };

    EXPECT_EQ(RunWith({"tolvarecmac", "DebugNomal"}, hooks), 0);
    ASSERT_TRUE(shown);
    // The animation takes about 3 s; without a support host the feature
    // switches end at once, so the 5-second wait is never reached. The upper
    // bound leaves a loaded machine room (a sanitizer build beside two other
    // test runs took 12.3 s) but catches a start that waits on the network
    // (its time-outs are 30 s).
    EXPECT_GE(startSeconds, 2.5);
    EXPECT_LE(startSeconds, 20.0);
    EXPECT_EQ(qtText, QString::fromUtf8("取消")) << "Qt's Chinese catalog loaded with the catalogs it names";
    EXPECT_EQ(ourText, QString::fromUtf8("扫描记录文件(*.TVR);;所有文件 (*.*)"));
    EXPECT_FALSE(sheet.isEmpty());
    EXPECT_FALSE(sheet.contains("imagePath"));
    const std::vector<std::string> order = {"workflow",
                                            "widgets translator",
                                            "qt translator",
                                            "main window",
                                            "application",
                                            "CAppServerGlobalSetting::Uninitialize",
                                            "CAppSetting::ReleaseAppSetting",
                                            "CUserSetting::ReleaseUserSetting",
                                            "ReleaseQuillon",
                                            "KVQGlobalUninit",
                                            "Log4zEnd",
                                            "CAppSingle::StopApp"};
    EXPECT_EQ(steps, order);
}

// A stop by signal (kill, Ctrl+C, a closed terminal) ends the run as a
// close of the window does: the event loop ends, the whole shutdown runs
// with every destructor, and the code tells the signal as a shell would.
TEST(RunApplication, AnEndingSignalEndsTheRunThroughItsShutdown)
{
    for (const tagEndingSignal& c : kEndingSignals) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> steps;
        tagRunHooks hooks;
        bool ignored = false;
        hooks.beforeEventLoop = [&c, &ignored](CMainWidget& window) {
            QTimer::singleShot(0, &window, [&c, &ignored] {
                // A library may have set the signal ignored by now (SIGPIPE,
                // after the runs as root), and then it ends nothing: kill's
                // ends the run instead.
                struct sigaction present {};
                ignored = sigaction(c.signal, nullptr, &present) == 0 && present.sa_handler == SIG_IGN;
                kill(getpid(), ignored ? SIGTERM : c.signal);
            });
        };
        hooks.shutdownStep = [&](const char* step) { steps.push_back(step); };
        const int status = RunWith({"tolvarecmac", "DebugNomal"}, hooks);
        if (!ignored) {
            EXPECT_EQ(status, 128 + c.signal);
        }
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.front(), "workflow");
        EXPECT_EQ(steps.back(), "CAppSingle::StopApp");
    }
}

// Whether a thread of a running program took the name, and whether each
// other thread blocks every signal of the mask it does not ignore.
struct tagThreadLook {
    bool named = false;
    bool allBlock = true;
};

tagThreadLook LookAtThreads(pid_t pid, const std::string& name, unsigned long long mask)
{
    tagThreadLook look;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
        std::ifstream comm(task.path() / "comm");
        std::string own;
        std::getline(comm, own);
        // The taking thread unblocks them while it waits for them.
        if (own == name) {
            look.named = true;
            continue;
        }
        // One ignored from the start stays ignored, and is not blocked.
        unsigned long long ignoredSignals = 0;
        unsigned long long blocked = 0;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigIgn:", 0) == 0) ignoredSignals = std::stoull(line.substr(7), nullptr, 16);
            if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
        }
        const unsigned long long taken = mask & ~ignoredSignals;
        look.allBlock = look.allBlock && (blocked & taken) == taken;
    }
    return look;
}

// The built program as root starts it: before any thread of its own starts,
// the ending signals are blocked in every thread and taken by a thread of
// their own, so kill ends it with 128 + 15 whatever its window does.
TEST(RunApplication, TheProgramTakesItsEndingSignalsOnAThreadOfItsOwn)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root, which starts the window without relaunching";
    // A sanitizer build starts slowly on a loaded machine.
    constexpr auto kTakerWithin = std::chrono::seconds(60);
    // The seconds a window is given to take a signal, and room to end.
    constexpr unsigned kEndsWithinMs = 6500;
    unsigned long long mask = 0;
    for (const tagEndingSignal& c : kEndingSignals) mask |= 1ull << (c.signal - 1);
    // Started with no signal blocked, as a shell starts it.
    BaseCore::CChildProcess program;
    const std::string built = Program();
    ASSERT_TRUE(program.Start(built, {built, "DebugNomal"}, false, false));
    const pid_t pid = static_cast<pid_t>(program.GetProcessId());
    const auto until = Clock::now() + kTakerWithin;
    tagThreadLook look;
    while (!(look = LookAtThreads(pid, "ending-signals", mask)).named && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(look.named) << "no thread takes the ending signals";
    EXPECT_TRUE(look.allBlock) << "a thread of the program does not block them";
    ASSERT_EQ(program.Signal(SIGTERM), 0);
    const bool ended = program.Wait(kEndsWithinMs);
    if (!ended) program.Terminate(0);
    ASSERT_TRUE(ended) << "the program outlived kill";
    unsigned status = 0;
    ASSERT_TRUE(program.GetExitCode(status));
    EXPECT_EQ(status, static_cast<unsigned>(128 + SIGTERM));
}

}  // namespace
