// What the pages read while a scan runs and after it: the progress record
// and the translated node labels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AdapterScanTest.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRProgressRecords.h"

using namespace NORV;

namespace {

// The label table answers indexes 0 to 14. SetTransString returns 1 and replaces the label only
// for an index in that range with a non-null text; otherwise it returns 0 and the label stays.
// Each label that was changed is put back from the copy taken first, so later tests see the table
// as it was.
TEST(NodeLabelTest, SetTransStringTakesOnlyKnownIndexesAndTexts)
{
    struct Row {
        const char* why;
        int index;
        const char* text;
        int expected;
    };
    const Row rows[] = {
        {"first label", 0, "Dateityp", 1},
        {"last label", 14, "x", 1},
        {"one past the table", 15, "x", 0},
        {"negative", -1, "x", 0},
        {"null text keeps the label", 3, nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Kept as a std::string copy, so it can be compared after the call and used to restore the
        // label.
        const std::string before = GetNodeLabel(row.index);
        EXPECT_EQ(SetTransString(row.index, row.text), row.expected);
        EXPECT_EQ(GetNodeLabel(row.index), row.expected ? std::string(row.text) : before);
        if (row.expected) SetTransString(row.index, before.c_str());
    }
}

// The fixture gives each test an adapter, a device, recording views and the fake scanning state
// read below.
class ProgressInfoTest : public CAdapterScanTest {};

TEST_F(ProgressInfoTest, WithoutATaskNothingIsWritten)
{
    tagProgessInfo info;
    info.done = 77;
    // With no scan task both progress calls answer -1. done keeps its preset 77, which shows the
    // record was not written.
    EXPECT_EQ(m_adapter->GetProgressInfo(info), -1);
    EXPECT_EQ(info.done, 77u);
    EXPECT_EQ(m_adapter->GetScanPartitionProgressInfo(info), -1);
}

TEST_F(ProgressInfoTest, ScanProgressAsThePagesShowIt)
{
    // holdScan keeps the scan running, so every row below is read while it runs. The hand-filled
    // store is handed to the fake scanning as its next data.
    m_scanning.holdScan = true;
    CHandFilledStore store;
    m_scanning.nextData = store.store;
    const CDRRefPtr<IDRTaskCtrl> scan = StartTestScan(*m_adapter, m_device.Get(), m_views);
    ASSERT_TRUE(scan);

    struct Row {
        const char* why;
        uint64_t count, left;
        uint16_t step;
        uint64_t done, total, totalShown, leftShown;
        uint32_t kind;
    };
    // Worked rows: count 1000 with 250 left gives done 750 and shows 250 left. A count of 5 shows
    // as 0 of 10. Nothing left while running shows 999 done and 1 left. With more left than
    // counted, done keeps the preset 12345.
    const Row rows[] = {
        {"fewer than 10 units show 0 of 10", 5, 3, 0, 0, 10, 10, 10, kProgressScanning},
        {"running", 1000, 250, 0, 750, 1000, 1000, 250, kProgressScanning},
        {"nothing left yet running keeps one unit", 1000, 0, 0, 999, 1000, 1000, 1, kProgressScanning},
        {"a step selects kind 4", 40, 10, 2, 30, 40, 40, 10, kProgressStepping},
        // More left than counted: done is not written.
        {"left above count", 20, 30, 0, 12345, 20, 20, 30, kProgressScanning},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TASK_PROGRESS_INFO progress{};
        progress.count = row.count;
        progress.left = row.left;
        progress.step = row.step;
        // The two results must come back as firstResult and secondResult. The status field is
        // filled with 's' to its end, and only 255 bytes of it come back as text.
        progress.result0 = 7;
        progress.result1 = 9;
        std::memset(progress.statDesc, 's', sizeof(progress.statDesc));
        scan->SetProgress(&progress);
        tagProgessInfo info;
        // Preset, so a row where done is not written can be told from one that writes a value.
        info.done = 12345;
        ASSERT_EQ(m_adapter->GetProgressInfo(info), 0);
        EXPECT_EQ(info.done, row.done);
        EXPECT_EQ(info.total, row.total);
        EXPECT_EQ(info.totalShown, row.totalShown);
        EXPECT_EQ(info.leftShown, row.leftShown);
        EXPECT_EQ(info.kind, row.kind);
        EXPECT_EQ(info.firstResult, 7u);
        EXPECT_EQ(info.secondResult, 9u);
        EXPECT_EQ(std::string(info.statusText), std::string(255, 's')) << "255 bytes of the status text";
        EXPECT_EQ(info.rebuildTotal, 0u) << "not written while the scan runs";
    }

    // Once the held scan ends and its rebuild is over, the record reports the rebuild: kind
    // kProgressRebuilding, a total of 10 and nothing left. total stays at 0 in the freshly made
    // record.
    m_scanning.FinishScans();
    ASSERT_TRUE(WaitForRebuild(*m_adapter));
    tagProgessInfo info;
    ASSERT_EQ(m_adapter->GetProgressInfo(info), 0);
    EXPECT_EQ(info.kind, kProgressRebuilding);
    EXPECT_EQ(info.rebuildTotal, 10u);
    EXPECT_EQ(info.rebuildLeft, 0u) << "the rebuild has ended";
    EXPECT_EQ(info.total, 0u) << "only the rebuild fields and the found figures are written";
    // The ended scan's own figures: files filed after the page's last look show too.
    EXPECT_EQ(info.firstResult, 7u);
    EXPECT_EQ(info.secondResult, 9u);
}

}  // namespace
