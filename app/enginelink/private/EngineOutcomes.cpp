#include "EngineOutcomes.h"

#include <algorithm>
#include <vector>

#include "ProductAdapter/DRCopyJudgement.h"
#include "ProductAdapter/DRRecoverRecords.h"

namespace {

// One row per outcome code of the engine: how a page reads it, the reason
// its row shows, and what the final status says once it is seen (its cause,
// and the same while some files came back whole), in the order the status
// looks for them (0: it names none). Whether the file is on disk is the
// engine's word. The first row is how a code the page does not know reads.
struct tagOutcomeRow {
    int32_t code;
    eOutcome outcome;
    QString reason;
    int headlineOrder = 0;
    QString headline = QString();
    QString headlineSomeWhole = QString();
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
        {NORV::kOutcomeDestinationFull, eOutcome::DestinationFull, QStringLiteral("目标磁盘已满，文件未能写入"), 6, QStringLiteral("目标磁盘已满")},
        {NORV::kOutcomeDestinationLost, eOutcome::DestinationLost, QStringLiteral("目标文件夹已被删除，文件未能保存"), 5, QStringLiteral("目标文件夹在恢复过程中被删除")},
        {NORV::kOutcomeSourceChanged, eOutcome::SourceChanged, QStringLiteral("扫描后源数据已被改动，文件未保存"), 4, QStringLiteral("扫描后源磁盘已被改动"), QStringLiteral("扫描后源磁盘已被改动，部分文件已不是扫描时的数据")},
        {NORV::kOutcomeUnreadable, eOutcome::Unreadable, QStringLiteral("文件数据无法读取，未保存")},
        {NORV::kOutcomeOnScannedDrive, eOutcome::OnScannedDrive, QStringLiteral("文件未能写入"), 1, QStringLiteral("保存位置位于正在恢复的磁盘上，没有写入任何文件")},
        {NORV::kOutcomeSourceLost, eOutcome::SourceLost, QStringLiteral("源磁盘已断开连接，文件未保存"), 2, QStringLiteral("源磁盘已断开连接")},
        {NORV::kOutcomeSourceSilent, eOutcome::SourceSilent, QStringLiteral("源磁盘已停止响应，文件未保存"), 3, QStringLiteral("源磁盘已停止响应")},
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

QString OutcomeHeadline(eOutcome outcome, bool someWhole)
{
    const tagOutcomeRow& row = RowOf(outcome);
    return someWhole && !row.headlineSomeWhole.isEmpty() ? row.headlineSomeWhole : row.headline;
}

std::vector<eOutcome> HeadlineOutcomes()
{
    std::vector<const tagOutcomeRow*> named;
    for (const tagOutcomeRow& row : OutcomeRows())
        if (row.headlineOrder > 0) named.push_back(&row);
    std::sort(named.begin(), named.end(),
              [](const tagOutcomeRow* a, const tagOutcomeRow* b) { return a->headlineOrder < b->headlineOrder; });
    std::vector<eOutcome> outcomes;
    for (const tagOutcomeRow* row : named) outcomes.push_back(row->outcome);
    return outcomes;
}
