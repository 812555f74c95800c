// A run whose thread waits on a disk that does not answer (a read of its
// source, or a write to its destination that takes no more), through the
// handle the room's start call hands out: the user is asked about the disk;
// asked to end, waited for or freed, the handle lets the run go within
// seconds, leaving the stuck call behind, and the run's thread writes
// nothing once the call returns, though the record it writes into is gone
// by then.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CDeviceOfflineGuard.h"
#include "CDeviceOfflineManager.h"
#include "CEngineRecovery.h"
#include "CEngineTask.h"
#include "CMessageDialog.h"
#include "Common/CDRDeviceCall.h"
#include "Common/CDRTaskCtrl.h"
#include "EngineScanCalls.h"
#include "ModalDialog.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "TaskKindOverride.h"
#include "TestFolder.h"
#include "TestGate.h"
#include "productadaptermac/DREngineWiring.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"
#include "vessgrid/vessgrid.h"

namespace {

// The cases hang their disk on purpose: the handle leaves a call that
// waited this long rather than the 3 s the program waits.
constexpr std::chrono::milliseconds kNoAnswerBound{200};
// Far past the bound: an end that took this long waited on the disk.
constexpr std::chrono::seconds kLetGoWithin{5};
constexpr int kWaitMs = 10000;

// What the run's one call waits on: a read of the disk, held until the test
// answers it, or a write to a destination that takes no more (a pipe no one
// reads), which returns (failing) once the test closes the pipe. A run that
// reads then runs on until it is asked to stop; one that only runs makes no
// call; one that files goes on filing (reading no disk) for kFilingFor once
// asked to stop.
enum class eStuckOn { Read, Write, ReadThenRun, Run, Filing };
std::atomic<eStuckOn> g_stuckOn{eStuckOn::Read};
// Far past the no-answer bound.
constexpr std::chrono::milliseconds kFilingFor{1500};
std::atomic<bool> g_filed{false};
// The name a filing run's thread carried as it filed.
std::mutex g_nameLock;
std::string g_runName;
std::atomic<bool> g_answered{false};
std::atomic<bool> g_calling{false};
// The read ends of the pipes runs write into, each run its own.
std::mutex g_pipesLock;
std::vector<int> g_unread;
// Runs are numbered from 1; a run that went on past its call sets its bit.
std::atomic<unsigned> g_runs{0};
std::atomic<unsigned> g_wentOn{0};

// More than a pipe holds.
constexpr size_t kUnreadBytes = 0x40000;  // 256 KiB

// The name the stuck read gives its disk.
constexpr char kSourceName[] = "/dev/disk7 (/dev/loop7)";

void Answer()
{
    const std::lock_guard<std::mutex> hold(g_pipesLock);
    g_answered = true;
    for (const int unread : g_unread) close(unread);
    g_unread.clear();
}

void StuckCall(eStuckOn on)
{
    if (on == eStuckOn::Run || on == eStuckOn::Filing) {
        g_calling = true;
        return;
    }
    if (on != eStuckOn::Write) {
        const NORV::CDRDeviceCall call(std::make_shared<std::atomic<bool>>(false), kSourceName);
        g_calling = true;
        while (!g_answered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    {
        // A run that comes to its call once the test answered finds the
        // destination taking writes again.
        const std::lock_guard<std::mutex> hold(g_pipesLock);
        if (g_answered) {
            close(ends[0]);
            close(ends[1]);
            return;
        }
        g_unread.push_back(ends[0]);
    }
    g_calling = true;
    const std::vector<unsigned char> bytes(kUnreadBytes);
    NORV::WriteAll(ends[1], bytes.data(), bytes.size(), nullptr);
    close(ends[1]);
}

// A recovery whose thread reads a disk that hangs, or writes a destination
// that takes no more, then records the file in hand in the page's record,
// as the engine's recovery does.
class CStuckRecovery final : public NORV::CDRTaskCtrl {
public:
    explicit CStuckRecovery(tagRecoverProgessInfo* record) : m_record(record), m_run(++g_runs) { ResumeTask(); }
    int Execute() override
    {
        const eStuckOn on = g_stuckOn;
        StuckCall(on);
        if (on == eStuckOn::ReadThenRun || on == eStuckOn::Run || on == eStuckOn::Filing) RunUntilStopped();
        if (on == eStuckOn::Filing) {
            char name[16] = {};
            ::pthread_getname_np(::pthread_self(), name, sizeof(name));
            {
                const std::lock_guard<std::mutex> hold(g_nameLock);
                g_runName = name;
            }
            std::this_thread::sleep_for(kFilingFor);
            g_filed = true;
        }
        g_wentOn |= 1u << m_run;
        if (m_record) m_record->nextIndex.fetch_add(1);
        return 0;
    }

private:
    void RunUntilStopped()
    {
        while (GetState() != NORV::kTaskStopRequested && GetState() != NORV::kTaskForcedExit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    tagRecoverProgessInfo* m_record;
    const unsigned m_run;
};

NORV::IDRTaskCtrl* MakeStuckRecovery(NORV::CDRProductAdapter*, void* para, int)
{
    return new CStuckRecovery(para ? static_cast<NORV::tagSTARTRECOVERPARA*>(para)->progress : nullptr);
}

std::unique_ptr<CEngineRecovery> StartStuck(eStuckOn on)
{
    g_stuckOn = on;
    g_answered = false;
    g_calling = false;
    g_filed = false;
    return EngineLink::StartRecovery(QByteArray(), 1, tagExportSelection());
}

// Whether ending the run returned within the bound. One that waits on the
// disk would never return: the disk is answered then, so the case fails
// rather than hangs.
bool EndsWithoutTheDisk(const std::function<void()>& end)
{
    std::future<void> ended = std::async(std::launch::async, end);
    const bool inTime = ended.wait_for(kLetGoWithin) == std::future_status::ready;
    if (!inTime) Answer();
    ended.wait();
    return inTime;
}

// The no-answer box the page shows now; null without one.
CMessageDialog* OpenBox(const CDeviceOfflineManager& page)
{
    for (CMessageDialog* box : page.findChildren<CMessageDialog*>())
        if (box->isVisible()) return box;
    return nullptr;
}

// What the box says.
QString BoxText(const CMessageDialog& box)
{
    QStringList said;
    for (QLabel* label : box.findChildren<QLabel*>()) said << label->text();
    return said.join('|');
}

class CEngineTaskHungDiskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        NORV::InstallEngine();
        // A write into the pipe the test closed fails rather than ends the process.
        signal(SIGPIPE, SIG_IGN);
        NORV::CDRDeviceCall::SetNoAnswerBound(kNoAnswerBound);
    }
    static void TearDownTestSuite()
    {
        NORV::CDRDeviceCall::SetNoAnswerBound(NORV::CDRDeviceCall::kNoAnswer);
        DelScanDrive(GetScanDrive());
    }
    // The disk answers at the end of each case: nothing stays stuck.
    void TearDown() override { Answer(); }

    const CTaskKindOverride m_recovery{NORV::kTaskRecover, &MakeStuckRecovery};
};

TEST_F(CEngineTaskHungDiskTest, ARunStuckOnADiskIsLetGoAndWritesNothingAfterItsCall)
{
    enum class eEnd { Stop, Exit, Free };
    // clang-format off
    const struct {
        const char* name;
        eEnd how;
        eStuckOn on;
    } kCases[] = {
        {"stopped while reading", eEnd::Stop, eStuckOn::Read},
        {"asked to exit while reading", eEnd::Exit, eStuckOn::Read},
        {"freed by its page while reading", eEnd::Free, eStuckOn::Read},
        {"stopped while writing its destination", eEnd::Stop, eStuckOn::Write},
        {"freed by its page while writing its destination", eEnd::Free, eStuckOn::Write},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CEngineRecovery> run = StartStuck(c.on);
        ASSERT_TRUE(QTest::qWaitFor([] { return g_calling.load(); }, kWaitMs)) << "the run never called its disk";
        ASSERT_TRUE(run->IsRunning());
        CEngineRecovery* const held = run.get();
        const unsigned left = g_runs.load();
        EXPECT_TRUE(EndsWithoutTheDisk([&] {
            if (c.how == eEnd::Stop) held->StopAndWait();
            if (c.how == eEnd::Exit) held->ExitAndWait();
            if (c.how == eEnd::Free) run.reset();
        })) << "the end waited on the disk";
        if (run) {
            EXPECT_EQ(run->State(), CEngineTask::eRun::Ended);
            EXPECT_EQ(run->End(), CEngineTask::eEnd::Stopped);
        }
        // The page goes with the record the run writes into; a later start
        // of the kind does not wait for the run left behind either.
        run.reset();
        EXPECT_TRUE(EndsWithoutTheDisk([&] { run = StartStuck(c.on); })) << "the next start waited on the disk";
        Answer();
        ASSERT_TRUE(QTest::qWaitFor([] { return NORV::CDRDeviceCall::LongestWait(true).count() == 0; }, kWaitMs));
        // Time for a thread that went on to write into the freed record.
        QTest::qWait(50);
        EXPECT_EQ(g_wentOn.load() & (1u << left), 0u) << "the run's thread went on past its call";
        run.reset();
    }
}

// Another run waits on a disk of its own that hangs too: the run let go
// leaves its own stuck call only, and the other run goes on once its disk
// answers.
TEST_F(CEngineTaskHungDiskTest, ARunLetGoLeavesNoOtherRunsCall)
{
    auto gate = std::make_shared<CTestGate>();
    auto disk = std::make_shared<std::atomic<bool>>(false);
    auto calling = std::make_shared<std::atomic<bool>>(false);
    auto wentOn = std::make_shared<std::atomic<bool>>(false);
    // Detached: parked for good if it is left.
    std::thread([gate, disk, calling, wentOn] {
        {
            const NORV::CDRDeviceCall call(disk, "/dev/disk8");
            calling->store(true);
            gate->Pass();
        }
        wentOn->store(true);
    }).detach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calling->load(); }, kWaitMs)) << "the other run never called its disk";
    std::unique_ptr<CEngineRecovery> run = StartStuck(eStuckOn::Read);
    ASSERT_TRUE(QTest::qWaitFor([] { return g_calling.load(); }, kWaitMs)) << "the run never called its disk";
    CEngineRecovery* const held = run.get();
    EXPECT_TRUE(EndsWithoutTheDisk([held] { held->StopAndWait(); })) << "the stop waited on the disk";
    EXPECT_FALSE(disk->load()) << "the other run's disk was marked as not answering";
    gate->Open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return wentOn->load(); }, kWaitMs))
        << "the other run was left with the one let go";
    Answer();
    ASSERT_TRUE(QTest::qWaitFor([] { return NORV::CDRDeviceCall::LongestWait(true).count() == 0; }, kWaitMs))
        << "a call never returned";
}

// Once the disk has not answered for a few seconds, the page following the
// run asks the user, naming the disk as its drive tile does, in a box that
// holds the whole text: cancel stops the run, which is let go; retry waits
// on, and the run ends as it would once the disk answers.
TEST_F(CEngineTaskHungDiskTest, TheUserIsAskedAboutADiskThatDoesNotAnswer)
{
    // clang-format off
    const struct {
        const char* name;
        const char* button;
        CEngineTask::eEnd end;
        eStuckOn on;
        const char* disk;    // how the box names the disk
        const char* logged;  // the log's line of the answer
    } kCases[] = {
        {"cancelled while reading", "取消", CEngineTask::eEnd::Stopped, eStuckOn::Read, "源磁盘“SANDISK 分区1”已停止响应", "a read of the source /dev/disk7 (/dev/loop7) did not answer for"},
        {"retried while reading", "重试", CEngineTask::eEnd::Finished, eStuckOn::Read, "源磁盘“SANDISK 分区1”已停止响应", ": the user chose to wait for it"},
        {"cancelled while writing its destination", "取消", CEngineTask::eEnd::Stopped, eStuckOn::Write, "目标磁盘（恢复文件的保存位置）已停止响应", "a write to the destination did not answer for"},
    };
    // clang-format on
    CDeviceOfflineManager page(nullptr);
    CDeviceOfflineGuard::Instance().Attach(&page, CDeviceOfflineGuard::KindExport);
    EngineLink::NameScannedDisk(QStringLiteral("SANDISK 分区1"));
    CTestFolder folder;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string log = folder.File(std::string(c.name) + ".log");
        ASSERT_TRUE(GetTarskLogger()->Open(log.c_str(), 0));
        std::unique_ptr<CEngineRecovery> run = StartStuck(c.on);
        QSignalSpy ended(run.get(), &CEngineTask::signalEnded);
        bool asked = false;
        OnModalDialog(
            [&](QDialog* box) {
                asked = true;
                QStringList said;
                for (QLabel* label : box->findChildren<QLabel*>()) {
                    said << label->text();
                    if (label->wordWrap())
                        EXPECT_LE(label->heightForWidth(label->width()), label->height())
                            << "the box cuts its text: " << label->text().toStdString();
                }
                EXPECT_TRUE(said.join('|').contains(QString::fromUtf8(c.disk))) << said.join('|').toStdString();
                const QStringList buttons = ButtonsInOrder(box);
                EXPECT_TRUE(buttons.contains(QStringLiteral("重试")) && buttons.contains(QStringLiteral("取消")));
                for (QPushButton* button : box->findChildren<QPushButton*>())
                    if (button->text() == QString::fromUtf8(c.button)) button->click();
                // Retried, the disk answers now.
                if (c.end == CEngineTask::eEnd::Finished) Answer();
            },
            kWaitMs);
        run->Follow(10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, kWaitMs)) << "the run never ended";
        EXPECT_TRUE(asked) << "no one was told of the disk";
        EXPECT_EQ(ended.at(0).at(1).value<CEngineTask::eEnd>(), c.end);
        Answer();
        run.reset();
        GetTarskLogger()->Close();
        std::ifstream written(log);
        const std::string lines((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        EXPECT_NE(lines.find(c.logged), std::string::npos) << lines;
    }
    EngineLink::NameScannedDisk(QString());
    CDeviceOfflineGuard::Instance().Detach(&page, CDeviceOfflineGuard::KindExport);
}

// The question lives as long as the call it asks about: once the disk
// answers, the box goes by itself, whether the run goes on or ends.
TEST_F(CEngineTaskHungDiskTest, TheQuestionGoesOnceItsCallAnswers)
{
    // clang-format off
    const struct {
        const char* name;
        eStuckOn on;
    } kCases[] = {
        {"the run goes on past its call", eStuckOn::ReadThenRun},
        {"the run ends with its call", eStuckOn::Read},
    };
    // clang-format on
    CDeviceOfflineManager page(nullptr);
    CDeviceOfflineGuard::Instance().Attach(&page, CDeviceOfflineGuard::KindExport);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CEngineRecovery> run = StartStuck(c.on);
        run->Follow(10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return OpenBox(page) != nullptr; }, kWaitMs))
            << "no one was told of the disk";
        Answer();
        EXPECT_TRUE(QTest::qWaitFor([&] { return OpenBox(page) == nullptr; }, kWaitMs))
            << "the box stayed after the disk answered";
        if (c.on == eStuckOn::ReadThenRun) EXPECT_TRUE(run->IsRunning()) << "the box went with its run, not its call";
        run.reset();
    }
    CDeviceOfflineGuard::Instance().Detach(&page, CDeviceOfflineGuard::KindExport);
}

// A call that is no run's own (a read of the results page, of the preview)
// raises no run's question, however long it waits: the run the page follows
// reads no disk.
TEST_F(CEngineTaskHungDiskTest, AStallOfNoRunsCallRaisesNoRunsQuestion)
{
    CDeviceOfflineManager page(nullptr);
    CDeviceOfflineGuard::Instance().Attach(&page, CDeviceOfflineGuard::KindExport);
    auto gate = std::make_shared<CTestGate>();
    auto calling = std::make_shared<std::atomic<bool>>(false);
    // Detached: parked for good if it is left.
    std::thread([gate, calling] {
        const NORV::CDRDeviceCall call(std::make_shared<std::atomic<bool>>(false), "/dev/disk8");
        calling->store(true);
        gate->Pass();
    }).detach();
    std::unique_ptr<CEngineRecovery> run = StartStuck(eStuckOn::Run);
    ASSERT_TRUE(QTest::qWaitFor([] { return g_calling.load(); }, kWaitMs)) << "the run never began";
    ASSERT_TRUE(QTest::qWaitFor([] { return NORV::CDRDeviceCall::LongestWait() >= 2 * kNoAnswerBound; }, kWaitMs))
        << "the other call never waited the bound";
    // The look decides on the window's thread, and a box it asks for shows at once.
    run->LookNow();
    EXPECT_EQ(OpenBox(page), nullptr) << "the run asked about another's call: "
                                      << BoxText(*OpenBox(page)).toStdString();
    EXPECT_TRUE(run->IsRunning());
    gate->Open();
    run.reset();
    ASSERT_TRUE(QTest::qWaitFor([] { return NORV::CDRDeviceCall::LongestWait(true).count() == 0; }, kWaitMs))
        << "a call never returned";
    CDeviceOfflineGuard::Instance().Detach(&page, CDeviceOfflineGuard::KindExport);
}

// A run left stuck on its disk takes no later run with it: a run asked to
// stop that still files what it found, reading no disk, is waited for until
// its thread is done, however long after the ask and whatever the left call
// still waits on.
TEST_F(CEngineTaskHungDiskTest, ARunIsLetGoOnlyForItsOwnStuckCall)
{
    std::unique_ptr<CEngineRecovery> stuck = StartStuck(eStuckOn::Read);
    ASSERT_TRUE(QTest::qWaitFor([] { return g_calling.load(); }, kWaitMs)) << "the stuck run never called its disk";
    CEngineRecovery* const held = stuck.get();
    ASSERT_TRUE(EndsWithoutTheDisk([held] { held->StopAndWait(); })) << "the stop waited on the disk";
    stuck.reset();
    std::unique_ptr<CEngineRecovery> filing = StartStuck(eStuckOn::Filing);
    ASSERT_TRUE(QTest::qWaitFor([] { return g_calling.load(); }, kWaitMs)) << "the filing run never began";
    const auto asked = std::chrono::steady_clock::now();
    filing->StopAndWait();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_TRUE(g_filed.load()) << "StopAndWait returned after " << took << " ms, before the run's thread was done";
    EXPECT_EQ(filing->End(), CEngineTask::eEnd::Stopped);
    const std::lock_guard<std::mutex> hold(g_nameLock);
    EXPECT_EQ(g_runName, "run-recover") << "the run's thread carries no name of its kind";
}

}  // namespace
