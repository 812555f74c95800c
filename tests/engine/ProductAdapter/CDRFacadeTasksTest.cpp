/*
 * Runs the recovery and search facade tasks to their end with work functions that only record what
 * they received on the task's thread in the global g_seen, which SetUp resets for each test. The
 * tests check that each task copies the caller's record, including long strings, before the
 * caller's copy goes away. They also check that recovery still runs with an empty record when
 * given too few bytes, while search fails, and that a task without an adapter or work function
 * fails without calling it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AdapterTestBed.h"
#include "ProductAdapter/CDRFindFile.h"
#include "ProductAdapter/CDRRecoverFile.h"
#include "TarskBased/TarskTime.h"

using namespace NORV;

namespace {

// What the work function saw on the task's thread.
struct tagSeen {
    // How many times the work function ran; every failing case must leave it at 0.
    int calls = 0;
    int length = 0;
    CDRProductAdapter* adapter = nullptr;
    tagSTARTRECOVERPARA recover;
    tagFindFileShowListPara find;
};
tagSeen g_seen;

void SeeRecover(void* record, int length, CDRProductAdapter* adapter)
{
    ++g_seen.calls;
    g_seen.length = length;
    g_seen.adapter = adapter;
    // Copies the record, since the task's own record goes when the task does.
    g_seen.recover = *static_cast<tagSTARTRECOVERPARA*>(record);
}

void SeeFind(void* record, int length, CDRProductAdapter* adapter)
{
    ++g_seen.calls;
    g_seen.length = length;
    g_seen.adapter = adapter;
    g_seen.find = *static_cast<tagFindFileShowListPara*>(record);
}

template <class Task>
int RunToEnd(Task* raw)
{
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(raw);
    // Waits for the thread to finish so g_seen is complete before the test reads it; the state
    // returned is the task's final one.
    EXPECT_TRUE(task->Wait(kTarskInfinite));
    EXPECT_EQ(task->GetDataPtr("anything"), nullptr);
    return task->GetState();
}

class FacadeTasksTest : public ::testing::Test {
protected:
    void SetUp() override { g_seen = tagSeen(); }
    CDRRefPtr<CDRProductAdapter> m_adapter = MakeTestAdapter();
};

TEST_F(FacadeTasksTest, RecoveryKeepsItsOwnRecordWithItsTexts)
{
    const std::string folder(5000, 'f');
    tagRecoverProgessInfo progress;
    CDRRecoverFile* task = nullptr;
    {
        auto record = std::make_unique<tagSTARTRECOVERPARA>();
        record->folder = folder;
        record->callFlags = 0x0D;
        record->secondText = "second";
        record->pProgress = &progress;
        record->totalSize = 1000;
        record->largestSize = record->largestSizeAgain = 600;
        record->fileCount = 2;
        task = new CDRRecoverFile(record.get(), sizeof(*record), m_adapter.Get(), &SeeRecover);
        // The caller's record goes at once: the task works on its copy.
        record->folder.assign(5000, 'x');
    }
    EXPECT_EQ(RunToEnd(task), kTaskFinished);
    ASSERT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.length, static_cast<int>(sizeof(tagSTARTRECOVERPARA)));
    EXPECT_EQ(g_seen.adapter, m_adapter.Get());
    EXPECT_EQ(g_seen.recover.folder, folder);
    EXPECT_EQ(g_seen.recover.secondText, "second");
    EXPECT_EQ(g_seen.recover.callFlags, 0x0Du);
    EXPECT_EQ(g_seen.recover.pProgress, &progress);
    EXPECT_EQ(g_seen.recover.fileCount, 2u);
    EXPECT_EQ(g_seen.recover.largestSizeAgain, 600u);
}

TEST_F(FacadeTasksTest, RecoveryWithoutARecordStillRunsWithAnEmptyOne)
{
    const struct {
        const char* why;
        int length;
    } kCases[] = {{"no length", 0}, {"shorter than the record", 16}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        g_seen = tagSeen();
        // With a length of 0 or 16, fewer bytes than the record, recovery ignores the bytes and
        // runs on a default record with empty texts, zero flags and no progress pointer.
        unsigned char bytes[16] = {1, 2, 3};
        EXPECT_EQ(RunToEnd(new CDRRecoverFile(bytes, c.length, m_adapter.Get(), &SeeRecover)), kTaskFinished);
        ASSERT_EQ(g_seen.calls, 1);
        EXPECT_TRUE(g_seen.recover.folder.empty());
        EXPECT_TRUE(g_seen.recover.secondText.empty());
        EXPECT_EQ(g_seen.recover.callFlags, 0u);
        EXPECT_EQ(g_seen.recover.pProgress, nullptr);
    }
}

TEST_F(FacadeTasksTest, TasksWithoutAdapterOrWorkFail)
{
    tagSTARTRECOVERPARA recover;
    tagFindFileShowListPara find;
    EXPECT_EQ(RunToEnd(new CDRRecoverFile(&recover, sizeof(recover), m_adapter.Get(), nullptr)), kTaskFailed);
    EXPECT_EQ(RunToEnd(new CDRRecoverFile(&recover, sizeof(recover), nullptr, &SeeRecover)), kTaskFailed);
    EXPECT_EQ(RunToEnd(new CDRFindFile(&find, sizeof(find), nullptr, &SeeFind)), kTaskFailed);
    EXPECT_EQ(RunToEnd(new CDRFindFile(&find, sizeof(find), m_adapter.Get(), nullptr)), kTaskFailed);
    // Search, unlike recovery, fails when given no record or only part of one.
    EXPECT_EQ(RunToEnd(new CDRFindFile(&find, 0, m_adapter.Get(), &SeeFind)), kTaskFailed) << "no record";
    EXPECT_EQ(RunToEnd(new CDRFindFile(&find, 40, m_adapter.Get(), &SeeFind)), kTaskFailed) << "a partial record";
    EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(FacadeTasksTest, SearchSeesLongTextsIntactAfterTheCallerIsGone)
{
    const std::string pattern(3000, 'p'), start(4000, 's');
    int treeMarker = 0, listMarker = 0;
    CDRFindFile* task = nullptr;
    {
        auto record = std::make_unique<tagFindFileShowListPara>();
        record->para.name = pattern;
        record->para.startDate = 2020ull << 32;
        record->para.dateKind = 3;
        record->startName = start;
        // The markers' addresses are only compared, never used as controls; the work function just
        // copies the pointers.
        record->pTree = reinterpret_cast<ITreeCtrl*>(&treeMarker);
        record->pList = reinterpret_cast<IListCtrl*>(&listMarker);
        record->rowLayout = 0;
        task = new CDRFindFile(record.get(), sizeof(*record), m_adapter.Get(), &SeeFind);
    }
    EXPECT_EQ(RunToEnd(task), kTaskFinished);
    ASSERT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.length, static_cast<int>(sizeof(tagFindFileShowListPara)));
    EXPECT_EQ(g_seen.find.para.name, pattern);
    EXPECT_EQ(g_seen.find.startName, start);
    EXPECT_EQ(g_seen.find.para.startDate, 2020ull << 32);
    EXPECT_EQ(g_seen.find.para.dateKind, 3);
    EXPECT_EQ(g_seen.find.pTree, reinterpret_cast<ITreeCtrl*>(&treeMarker));
    EXPECT_EQ(g_seen.find.rowLayout, 0);
}

TEST_F(FacadeTasksTest, InterfacesOfTheTasks)
{
    CDRRefPtr<CDRRecoverFile> task =
        CDRRefPtr<CDRRecoverFile>::Adopt(new CDRRecoverFile(nullptr, 0, m_adapter.Get(), &SeeRecover));
    for (const char* name : {"IDRTaskCtrlInterface", "IDRUnknownInterface", "IDRReferenceInterface"})
        EXPECT_NE(task->GetInterface(name), nullptr) << name;
    // Waits for the task to end before the test's adapter is released.
    EXPECT_TRUE(task->Wait(kTarskInfinite));
}

}  // namespace
