// The outcome rows a recovery hands its page, over a record the test fills
// as the engine's recovery writer does: each row once, in the task's order,
// and none past the slots the page gave it, however far the task counts.
#include "CEngineRecovery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Common/CDRTaskCtrl.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "TaskKindOverride.h"
#include "productadaptermac/DREngineWiring.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

tagRecoverProgessInfo* g_record = nullptr;

// A recovery that only keeps the page's record and ends at once: the test
// records the outcomes.
class CRecordKeeper final : public NORV::CDRTaskCtrl {
public:
    CRecordKeeper() { ResumeTask(); }
    int Execute() override { return 0; }
};

NORV::IDRTaskCtrl* KeepRecord(NORV::CDRProductAdapter*, void* para, int)
{
    g_record = static_cast<NORV::tagSTARTRECOVERPARA*>(para)->progress;
    return new CRecordKeeper();
}

std::string NameOf(uint32_t index) { return "file" + std::to_string(index) + ".jpg"; }

// As the writer records a file: into its slot while there is one, and the
// index past it whatever the slots.
void RecordOutcome(tagRecoverProgessInfo& record)
{
    const uint32_t slot = record.nextIndex.load();
    if (slot < record.capacity) {
        const std::string name = NameOf(slot);
        auto* block = new uint8_t[NORV::kOutcomeHeaderBytes + name.size() + 1]();
        auto* entry = reinterpret_cast<tagRecoverEntry*>(block);
        entry->result = NORV::kOutcomeSuccess;
        entry->nameLength = static_cast<int32_t>(name.size() + 1);
        std::memcpy(entry->name, name.c_str(), name.size() + 1);
        record.entries[slot] = entry;
    }
    record.nextIndex.store(slot + 1, std::memory_order_release);
}

class CEngineRecoveryTest : public ::testing::Test {
protected:
    // The engine is wired before the test replaces a kind of its tasks.
    static void SetUpTestSuite() { NORV::InstallEngine(); }
    static void TearDownTestSuite() { DelScanDrive(GetScanDrive()); }

    const CTaskKindOverride m_recovery{NORV::kTaskRecover, &KeepRecord};
};

TEST_F(CEngineRecoveryTest, RowsAreHandedOnceAndNeverPastTheSlots)
{
    const struct {
        const char* name;
        unsigned int slotCount;
        std::vector<uint32_t> recorded;  // outcomes recorded before each take
        std::vector<size_t> handed;      // rows each take hands on
    } kCases[] = {
        {"one at a time", 3, {1, 1, 1}, {1, 1, 1}},
        {"nothing new between takes", 2, {2, 0, 0}, {2, 0, 0}},
        {"counted past the slots", 2, {1, 3, 1}, {1, 1, 0}},
        {"no slots", 0, {2}, {0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        g_record = nullptr;
        const std::unique_ptr<CEngineRecovery> recovery =
            EngineLink::StartRecovery(QByteArray(), c.slotCount, tagExportSelection());
        ASSERT_TRUE(g_record) << "the recovery did not start";
        uint32_t next = 0;
        for (size_t take = 0; take < c.recorded.size(); ++take) {
            for (uint32_t i = 0; i < c.recorded[take]; ++i) RecordOutcome(*g_record);
            const std::vector<EngineOutcomeRow> rows = recovery->TakeOutcomes();
            ASSERT_EQ(rows.size(), c.handed[take]) << "take " << take;
            for (const EngineOutcomeRow& row : rows) EXPECT_EQ(row.name.toStdString(), NameOf(next++));
        }
    }
}

}  // namespace
