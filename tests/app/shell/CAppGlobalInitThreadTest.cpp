// The start-up work: which recovery logs survive a start, the bounded wait
// for the feature switches, the whole sequence and the shutdown order.
#include "CAppGlobalInitThread.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QDir>
#include <QTextCodec>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "CAppDir.h"
#include "CAppServerGlobalSetting.h"
#include "CAppSetting.h"
#include "CUserSetting.h"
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

TEST(CAppGlobalInitThread, RecoveryLogRotationKeepsTheNewestOldLogAndAddsOne)
{
    struct Row {
        const char* why;
        std::vector<std::pair<std::string, int>> before;  // name, age in seconds
        std::vector<std::string> after;                    // besides the new log
    };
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
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        CTestFolder folder;
        for (const auto& [name, age] : row.before) WriteAged(folder, name, age);
        const std::string path = CAppGlobalInitThread::CreateAppRecoveryLog(folder.Path() + "/", "2026-12-13 08-05-09");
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
    CAppGlobalInitThread::CreateAppRecoveryLog(folder.Path() + "/", "2026-01-01 00-00-00");
    GetTarskLogger()->Close();
    EXPECT_EQ(SortedEntries(folder),
              (std::vector<std::string>{"tolvarec_Recovery-[2026-01-01 00-00-00].log", "tolvarec_Recovery-folder.log",
                                        "tolvarec_Recovery-link.log", "tolvarec_Recovery-new.log"}));
    struct stat info {};
    EXPECT_EQ(stat(target.c_str(), &info), 0);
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
    Seen().push_back({step, CAppServerGlobalSetting::GetInstance() != nullptr,
                      CAppSetting::GetAppSetting() != nullptr, CUserSetting::GetUserSetting() != nullptr});
}

// Runs the whole start-up on its thread; without a support host the feature
// switches end at once, so it takes far less than the 5-second wait. The
// telemetry library lies beside the program, without keys to send with.
TEST(CAppGlobalInitThread, StartUpMakesEveryServiceAndShutdownReleasesThemInOrder)
{
    CAppGlobalInitThread thread(nullptr);
    const auto start = steady_clock::now();
    thread.start();
    ASSERT_TRUE(thread.wait(20000));
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5));

    EXPECT_NE(CAppSetting::GetAppSetting(), nullptr);
    EXPECT_NE(CUserSetting::GetUserSetting(), nullptr);
    EXPECT_NE(CAppServerGlobalSetting::GetInstance(), nullptr);
    EXPECT_EQ(QTextCodec::codecForLocale()->name(), "UTF-8");
    EXPECT_EQ(NORV::InitCompressZLib(NORV::kZlibSoname), 0) << "zlib is bound already";
    ASSERT_NE(GetQuillon(), nullptr);
    EXPECT_NE(GetQuillon()->GetMid(), nullptr) << "the log server runs on the telemetry library beside the program";
    const QDir logs(QString::fromStdString(CAppDir::GetAppLogPath()));
    const int recoveryLogs = logs.entryList({"tolvarec_Recovery-*.log"}, QDir::Files).size();
    EXPECT_GE(recoveryLogs, 1) << "the new log";
    EXPECT_LE(recoveryLogs, 2) << "at most the previous log beside it";
    GetTarskLogger()->Close();

    Seen().clear();
    CAppGlobalInitThread::SetShutdownObserver(&RecordShutdownStep);
    CAppGlobalInitThread::Uninitialize();
    CAppGlobalInitThread::Uninitialize();  // a second shutdown finds nothing to release
    CAppGlobalInitThread::SetShutdownObserver(nullptr);

    const std::vector<std::string> order = {"CAppServerGlobalSetting::Uninitialize", "CAppSetting::ReleaseAppSetting",
                                            "CUserSetting::ReleaseUserSetting",      "ReleaseQuillon",
                                            "KVQGlobalUninit",                       "Log4zEnd",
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
