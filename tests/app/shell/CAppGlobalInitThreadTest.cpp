// The start-up work: which recovery logs survive a start, how the new one is
// made (never through a link or onto a named pipe, its owner's alone), the
// bounded wait for the feature switches, the whole sequence and the shutdown
// order.
#include "CAppGlobalInitThread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <QDateTime>
#include <QDir>
#include <QTextCodec>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CAppDir.h"
#include "CAppServerGlobalSetting.h"
#include "CAppSetting.h"
#include "CUserSetting.h"
#include "Core/UniqueFd.h"
#include "IQuillon.h"
#include "ProductAdapter/DRRuntimeZlib.h"
#include "TestFolder.h"
#include "vessgrid/vessgrid.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A file with its modification time set age seconds before a fixed moment.
void WriteAged(const CTestFolder& folder, const std::string& name, int age)
{
    const std::string path = folder.Write(name, "old log\n");
    const time_t base = 1700000000;
    const utimbuf times{base - age, base - age};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

std::vector<std::string> SortedEntries(const CTestFolder& folder)
{
    std::vector<std::string> names = folder.Entries();
    std::sort(names.begin(), names.end());
    return names;
}

// The recovery log of a start at stamp in the folder, as the start-up makes it.
std::string CreateRecoveryLog(const CTestFolder& folder, const std::string& stamp)
{
    const BaseCore::CUniqueFd descriptor(open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_GE(descriptor.Get(), 0);
    return CAppGlobalInitThread::CreateAppRecoveryLog(descriptor.Get(), folder.Path() + "/", stamp);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

// Sets the file-creation mask for one test: the usual 022 lets a file made
// with 0666 be read by everyone.
class CScopedUmask {
public:
    explicit CScopedUmask(mode_t mask) : m_old(umask(mask)) {}
    ~CScopedUmask() { umask(m_old); }
    CScopedUmask(const CScopedUmask&) = delete;
    CScopedUmask& operator=(const CScopedUmask&) = delete;

private:
    mode_t m_old;
};

TEST(CAppGlobalInitThread, RecoveryLogRotationKeepsTheNewestOldLogAndAddsOne)
{
    struct Row {
        const char* why;
        std::vector<std::pair<std::string, int>> before;  // name, age in seconds
        std::vector<std::string> after;                   // besides the new log
    };
    // clang-format off
    const Row rows[] = {
        {"three older logs: the newest stays, whatever the names say",
         {{"tolvarec_Recovery-[2020-01-01 00-00-00].log", 30},
          {"tolvarec_Recovery-[2019-01-01 00-00-00].log", 10},
          {"tolvarec_Recovery-[2021-01-01 00-00-00].log", 20}},
         {"tolvarec_Recovery-[2019-01-01 00-00-00].log"}},
        {"other logs are never deleted",
         {{"dwepkultor_UI.log", 50}, {"tolvarec_Recovery-a.log", 40}, {"tolvarec_Recovery-b.log", 60},
          {"other.log", 5}, {"Tolvarec_Recovery-case.log", 70}, {"tolvarec_Recovery-c.txt", 80}},
         {"Tolvarec_Recovery-case.log", "dwepkultor_UI.log", "other.log", "tolvarec_Recovery-a.log",
          "tolvarec_Recovery-c.txt"}},
        {"no older log", {{"other.log", 5}}, {"other.log"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        CTestFolder folder;
        for (const auto& [name, age] : row.before) WriteAged(folder, name, age);
        const std::string path = CreateRecoveryLog(folder, "2026-12-13 08-05-09");
        GetTarskLogger()->Close();
        EXPECT_EQ(path, folder.Path() + "/tolvarec_Recovery-[2026-12-13 08-05-09].log");
        std::vector<std::string> expected = row.after;
        expected.push_back("tolvarec_Recovery-[2026-12-13 08-05-09].log");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(SortedEntries(folder), expected) << "the engine logger creates the new log";
    }
}

TEST(CAppGlobalInitThread, RecoveryLogRotationDeletesOnlyRegularFiles)
{
    CTestFolder folder;
    CTestFolder outside;
    const std::string target = outside.Write("precious.log", "keep");
    WriteAged(folder, "tolvarec_Recovery-new.log", 1);
    ASSERT_EQ(symlink(target.c_str(), folder.File("tolvarec_Recovery-link.log").c_str()), 0);
    folder.MakeFolder("tolvarec_Recovery-folder.log");
    CreateRecoveryLog(folder, "2026-01-01 00-00-00");
    GetTarskLogger()->Close();
    EXPECT_EQ(SortedEntries(folder),
              (std::vector<std::string>{"tolvarec_Recovery-[2026-01-01 00-00-00].log", "tolvarec_Recovery-folder.log",
                                        "tolvarec_Recovery-link.log", "tolvarec_Recovery-new.log"}));
    struct stat info {};
    EXPECT_EQ(stat(target.c_str(), &info), 0);
}

// The log's name is known to the second: a user who could place links at
// the names of the coming minutes must not reach any file through them, nor
// make one where they could not.
TEST(CAppGlobalInitThread, ALinkPlantedAtThePredictedLogNameIsPassedOverAndItsTargetUntouched)
{
    CTestFolder folder;
    CTestFolder rootOnly;
    const std::string victim = rootOnly.Write("victim.conf", "setting = value;\nkept\n");
    ASSERT_EQ(ReadAll(victim).size(), 22u);
    const std::string unmade = rootOnly.File("made-by-a-link");
    const std::string stamp = "2026-12-13 08-05-09";
    const std::string name = "tolvarec_Recovery-[" + stamp + "]";
    ASSERT_EQ(symlink(victim.c_str(), folder.File(name + ".log").c_str()), 0);
    ASSERT_EQ(symlink(unmade.c_str(), folder.File(name + "-2.log").c_str()), 0);

    const std::string path = CreateRecoveryLog(folder, stamp);
    GetTarskLogger()->Write(1, "scan started");
    GetTarskLogger()->Close();

    EXPECT_EQ(path, folder.File(name + "-3.log")) << "the next name no link holds";
    EXPECT_EQ(ReadAll(victim), "setting = value;\nkept\n") << "the link's target is not emptied";
    EXPECT_EQ(access(unmade.c_str(), F_OK), -1) << "no file made where the link points";
    EXPECT_TRUE(S_ISLNK(ModeOf(folder.File(name + ".log")))) << "the links are left as they are";
    EXPECT_TRUE(S_ISLNK(ModeOf(folder.File(name + "-2.log"))));
    EXPECT_TRUE(S_ISREG(ModeOf(path)));
    EXPECT_NE(ReadAll(path).find("scan started"), std::string::npos) << "the engine logger writes the new log";
}

// Opening a named pipe for writing waits for a reader: planted at the log's
// name it would hold the start-up forever.
TEST(CAppGlobalInitThread, ANamedPipePlantedAtTheLogNameDoesNotHoldTheStart)
{
    CTestFolder folder;
    const std::string stamp = "2026-12-13 08-05-09";
    const std::string pipe = folder.File("tolvarec_Recovery-[" + stamp + "].log");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    std::atomic<bool> done{false};
    std::atomic<bool> held{false};
    int reader = -1;
    // Should the start wait for a reader, one comes after 10 seconds, so the
    // test fails instead of hanging.
    std::thread watchdog([&] {
        const auto end = steady_clock::now() + std::chrono::seconds(10);
        while (!done && steady_clock::now() < end) std::this_thread::sleep_for(milliseconds(10));
        if (done) return;
        held = true;
        reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    });
    const std::string path = CreateRecoveryLog(folder, stamp);
    done = true;
    watchdog.join();
    GetTarskLogger()->Close();
    if (reader >= 0) close(reader);
    EXPECT_FALSE(held) << "the start waited for a reader of the pipe";
    EXPECT_EQ(path, folder.File("tolvarec_Recovery-[" + stamp + "]-2.log"));
    EXPECT_TRUE(S_ISFIFO(ModeOf(pipe)));
    EXPECT_TRUE(S_ISREG(ModeOf(path)));
}

// The recovery log tells which drives were scanned and which files
// recovered: its owner's alone, whatever the file-creation mask; the log
// kept from an earlier start, made readable by everyone, is narrowed too.
TEST(CAppGlobalInitThread, RecoveryLogsAreReadAndWrittenByTheirOwnerAlone)
{
    const CScopedUmask mask(022);
    CTestFolder folder;
    WriteAged(folder, "tolvarec_Recovery-[2020-01-01 00-00-00].log", 10);
    ASSERT_EQ(chmod(folder.File("tolvarec_Recovery-[2020-01-01 00-00-00].log").c_str(), 0644), 0);
    WriteAged(folder, "other.log", 5);
    ASSERT_EQ(chmod(folder.File("other.log").c_str(), 0644), 0);
    const std::string path = CreateRecoveryLog(folder, "2026-12-13 08-05-09");
    GetTarskLogger()->Close();
    EXPECT_EQ(ModeOf(path) & 07777, 0600u) << "the new log";
    EXPECT_EQ(ModeOf(folder.File("tolvarec_Recovery-[2020-01-01 00-00-00].log")) & 07777, 0600u)
        << "the log kept from the start before";
    EXPECT_EQ(ModeOf(folder.File("other.log")) & 07777, 0644u) << "no other file is changed";
}

TEST(CAppGlobalInitThread, FeatureSwitchWaitEndsWhenTheWorkerEndsOrAtItsLimit)
{
    struct Row {
        const char* why;
        int completeOnQuestion;  // 0: never
        bool expected;
        int minMs;
        int maxMs;
    };
    const Row rows[] = {
        {"worker already done: one question", 1, true, 0, 100},
        {"worker ends while waiting", 3, true, 15, 400},
        {"worker never ends: the limit ends the wait", 0, false, 300, 1500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        int questions = 0;
        const auto start = steady_clock::now();
        const bool completed = CAppGlobalInitThread::WaitForFeatureSwitches(
            [&] { return ++questions == row.completeOnQuestion; }, milliseconds(300));
        const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
        EXPECT_EQ(completed, row.expected);
        if (row.completeOnQuestion != 0) {
            EXPECT_EQ(questions, row.completeOnQuestion);
        }
        EXPECT_GE(took, row.minMs);
        EXPECT_LE(took, row.maxMs);
    }
}

struct tagShutdownSeen {
    std::string step;
    bool switches;
    bool configuration;
    bool userSettings;
};

std::vector<tagShutdownSeen>& Seen()
{
    static std::vector<tagShutdownSeen> seen;
    return seen;
}

void RecordShutdownStep(const char* step)
{
    Seen().push_back({step, CAppServerGlobalSetting::GetInstance() != nullptr, CAppSetting::GetAppSetting() != nullptr,
                      CUserSetting::GetUserSetting() != nullptr});
}

// Runs the whole start-up on its thread; without a support host the feature
// switches end at once, so it takes far less than the 5-second wait. The
// telemetry library lies beside the program, without keys to send with.
TEST(CAppGlobalInitThread, StartUpMakesEveryServiceAndShutdownReleasesThemInOrder)
{
    // Links at the log names of the coming seconds, to a file of root's and
    // to a name in a folder of root's: the start follows none of them.
    const CScopedUmask mask(022);
    const std::string logFolder = CAppDir::GetAppLogPath();
    ASSERT_FALSE(logFolder.empty());
    CTestFolder rootOnly;
    const std::string victim = rootOnly.Write("victim.conf", "setting = value;\nkept\n");
    const std::string unmade = rootOnly.File("made-by-a-link");
    std::vector<std::string> planted;
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = -1; second <= 30; ++second) {
        const std::string stamp = now.addSecs(second).toString("yyyy-MM-dd hh-mm-ss").toStdString();
        const std::string name = logFolder + "tolvarec_Recovery-[" + stamp + "]";
        for (const auto& [link, target] : {std::pair(name + ".log", victim), std::pair(name + "-2.log", unmade)}) {
            if (symlink(target.c_str(), link.c_str()) == 0) planted.push_back(link);
        }
    }

    CAppGlobalInitThread thread(nullptr);
    const auto start = steady_clock::now();
    thread.start();
    ASSERT_TRUE(thread.wait(20000));
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5));
    for (const std::string& link : planted) unlink(link.c_str());
    EXPECT_EQ(ReadAll(victim), "setting = value;\nkept\n") << "the link's target is not emptied";
    EXPECT_EQ(access(unmade.c_str(), F_OK), -1) << "no file made where a link points";

    EXPECT_NE(CAppSetting::GetAppSetting(), nullptr);
    EXPECT_NE(CUserSetting::GetUserSetting(), nullptr);
    EXPECT_NE(CAppServerGlobalSetting::GetInstance(), nullptr);
    EXPECT_EQ(QTextCodec::codecForLocale()->name(), "UTF-8");
    EXPECT_EQ(NORV::InitCompressZLib(NORV::kZlibSoname), 0) << "zlib is bound already";
    ASSERT_NE(GetQuillon(), nullptr);
    EXPECT_NE(GetQuillon()->GetMid(), nullptr) << "the log server runs on the telemetry library beside the program";
    const QDir logs(QString::fromStdString(CAppDir::GetAppLogPath()));
    const QFileInfoList recoveryLogs =
        logs.entryInfoList({"tolvarec_Recovery-*.log"}, QDir::Files | QDir::NoSymLinks, QDir::Time);
    EXPECT_GE(recoveryLogs.size(), 1) << "the new log";
    EXPECT_LE(recoveryLogs.size(), 2) << "at most the previous log beside it";
    for (const QFileInfo& log : recoveryLogs) {
        EXPECT_EQ(ModeOf(log.absoluteFilePath().toStdString()) & 07777, 0600u) << log.fileName().toStdString();
    }
    GetTarskLogger()->Close();

    Seen().clear();
    CAppGlobalInitThread::SetShutdownObserver(&RecordShutdownStep);
    CAppGlobalInitThread::Uninitialize();
    CAppGlobalInitThread::Uninitialize();  // a second shutdown finds nothing to release
    CAppGlobalInitThread::SetShutdownObserver(nullptr);

    const std::vector<std::string> order = {"CAppServerGlobalSetting::Uninitialize",
                                            "CAppSetting::ReleaseAppSetting",
                                            "CUserSetting::ReleaseUserSetting",
                                            "ReleaseQuillon",
                                            "KVQGlobalUninit",
                                            "Log4zEnd",
                                            "CAppSingle::StopApp"};
    ASSERT_EQ(Seen().size(), 2 * order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(Seen()[i].step, order[i]);
        // Each service is gone right after its own step and not before.
        EXPECT_EQ(Seen()[i].switches, false);
        EXPECT_EQ(Seen()[i].configuration, i < 1);
        EXPECT_EQ(Seen()[i].userSettings, i < 2);
    }
}

}  // namespace
