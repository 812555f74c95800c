#include "EngineOutcomes.h"

#include <algorithm>
#include <vector>

#include "ProductAdapter/DRCopyJudgement.h"
#include "ProductAdapter/DRRecoverRecords.h"

namespace {

// One row per outcome code of the engine: how a page reads it and the
// reason its row shows. Whether the file is on disk is the engine's word.
// The first row is how a code the page does not know reads.
struct tagOutcomeRow {
    int32_t code;
    eOutcome outcome;
    QString reason;
};

const std::vector<tagOutcomeRow>& OutcomeRows()
{
    // clang-format off
    static const std::vector<tagOutcomeRow> kRows = {
        {NORV::kOutcomeFailure, eOutcome::Failed, QStringLiteral("文件未能写入")},
        {NORV::kOutcomeSuccess, eOutcome::Success, QString()},
        {NORV::kOutcomeDamaged, eOutcome::Damaged, QStringLiteral("文件已写入，但部分数据无法读取或文件不完整")},
        {NORV::kOutcomeHeadZeroed, eOutcome::HeadZeroed, QStringLiteral("文件已写入，但文件开头已被清零，文件头已损坏")},
        {NORV::kOutcomeOverwritten, eOutcome::Overwritten, QStringLiteral("文件数据可能已被覆盖")},
        {NORV::kOutcomeDestinationFull, eOutcome::DestinationFull, QStringLiteral("目标磁盘已满，文件未能写入")},
        {NORV::kOutcomeDestinationLost, eOutcome::DestinationLost, QStringLiteral("目标文件夹已被删除，文件未能保存")},
        {NORV::kOutcomeSourceChanged, eOutcome::SourceChanged, QStringLiteral("扫描后源数据已被改动，文件未保存")},
        {NORV::kOutcomeUnreadable, eOutcome::Unreadable, QStringLiteral("文件数据无法读取，未保存")},
        {NORV::kOutcomeOnScannedDrive, eOutcome::OnScannedDrive, QStringLiteral("文件未能写入")},
        {NORV::kOutcomeSourceLost, eOutcome::SourceLost, QStringLiteral("源磁盘已断开连接，文件未保存")},
        {NORV::kOutcomeSourceSilent, eOutcome::SourceSilent, QStringLiteral("源磁盘已停止响应，文件未保存")},
        {NORV::kOutcomeDataZeroed, eOutcome::DataZeroed, QStringLiteral("文件数据已被清零，无法恢复")},
    };
    // clang-format on
    return kRows;
}

template <class Matches>
const tagOutcomeRow& RowWhere(Matches matches)
{
    const std::vector<tagOutcomeRow>& rows = OutcomeRows();
    const auto row = std::find_if(rows.begin(), rows.end(), matches);
    return row != rows.end() ? *row : rows.front();
}

const tagOutcomeRow& RowOf(eOutcome outcome)
{
    return RowWhere([outcome](const tagOutcomeRow& row) { return row.outcome == outcome; });
}

}  // namespace

eOutcome EngineOutcome(int32_t result)
{
    return RowWhere([result](const tagOutcomeRow& row) { return row.code == result; }).outcome;
}

QString OutcomeReason(eOutcome outcome) { return RowOf(outcome).reason; }

bool KeptOnDisk(eOutcome outcome) { return NORV::OutcomeKept(RowOf(outcome).code); }
