// How the engine's outcome code of a file reads on its row: the reason the
// row gives and whether the file is on disk.
#include "EngineOutcomes.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "ProductAdapter/DRRecoverRecords.h"

// Each code the engine records reads as what it means, in the row's own
// words; a file kept with a note is on disk, a file not kept is not; a code
// the page does not know reads as a failure, never as a file on disk.
TEST(EngineOutcomesTest, EachCodeReadsWithItsReasonAndWhetherTheFileIsOnDisk)
{
    struct tagCase {
        const char* name;
        int32_t code;
        eOutcome outcome;
        const char* reason;
        bool onDisk;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"recovered", NORV::kOutcomeSuccess, eOutcome::Success, "", true},
        {"not written", NORV::kOutcomeFailure, eOutcome::Failed, "文件未能写入", false},
        {"damaged or short", NORV::kOutcomeDamaged, eOutcome::Damaged, "文件已写入，但部分数据无法读取或文件不完整", true},
        {"head zeroed", NORV::kOutcomeHeadZeroed, eOutcome::HeadZeroed, "文件已写入，但文件开头已被清零，文件头已损坏", true},
        {"deleted file's clusters in use again", NORV::kOutcomeOverwritten, eOutcome::Overwritten, "文件数据可能已被覆盖", true},
        {"destination full", NORV::kOutcomeDestinationFull, eOutcome::DestinationFull, "目标磁盘已满，文件未能写入", false},
        {"destination removed", NORV::kOutcomeDestinationLost, eOutcome::DestinationLost, "目标文件夹已被删除，文件未能保存", false},
        {"source changed", NORV::kOutcomeSourceChanged, eOutcome::SourceChanged, "扫描后源数据已被改动，文件未保存", false},
        {"unreadable", NORV::kOutcomeUnreadable, eOutcome::Unreadable, "文件数据无法读取，未保存", false},
        {"on the scanned drive", NORV::kOutcomeOnScannedDrive, eOutcome::OnScannedDrive, "文件未能写入", false},
        {"source lost", NORV::kOutcomeSourceLost, eOutcome::SourceLost, "源磁盘已断开连接，文件未保存", false},
        {"source silent", NORV::kOutcomeSourceSilent, eOutcome::SourceSilent, "源磁盘已停止响应，文件未保存", false},
        {"data zeroed", NORV::kOutcomeDataZeroed, eOutcome::DataZeroed, "文件数据已被清零，无法恢复", false},
        {"a code the page does not know", -99, eOutcome::Failed, "文件未能写入", false},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const eOutcome outcome = EngineOutcome(c.code);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(OutcomeReason(outcome).toStdString(), c.reason);
        EXPECT_EQ(KeptOnDisk(outcome), c.onDisk);
    }
}
