#include "ExportTally.h"

namespace {

// "未完成" once some files are on disk, else "失败", with the reason.
QString Ended(unsigned onDisk, const QString& why)
{
    return (onDisk > 0 ? QStringLiteral("数据恢复未完成：") : QStringLiteral("数据恢复失败：")) + why;
}

}  // namespace

eExportMark MarkOf(eOutcome outcome)
{
    if (outcome == eOutcome::Success) return eExportMark::Recovered;
    return KeptOnDisk(outcome) ? eExportMark::KeptWithNote : eExportMark::NotKept;
}

void tagExportTally::Add(eOutcome outcome)
{
    switch (MarkOf(outcome)) {
    case eExportMark::Recovered: ++recovered; return;
    case eExportMark::KeptWithNote: ++kept; break;
    case eExportMark::NotKept: ++notKept; break;
    }
    failures.insert(outcome);
}

void tagExportTally::Lose(eExportMark was)
{
    if (was == eExportMark::Recovered && recovered > 0) --recovered;
    if (was == eExportMark::KeptWithNote && kept > 0) --kept;
    if (was != eExportMark::NotKept) ++notKept;
    failures.insert(eOutcome::DestinationLost);
}

QString FinishedText(const tagExportTally& tally, const tagExportEnd& end)
{
    const unsigned onDisk = tally.OnDisk();
    if (end.stopped) {
        const unsigned left = end.fileCount > onDisk ? end.fileCount - onDisk : 0;
        return QStringLiteral("数据恢复已停止：已恢复%1个文件，%2个文件未恢复").arg(onDisk).arg(left);
    }
    // A disk that went explains every file after it, changed or not; a
    // folder gone from the destination is seen also when no row tells it.
    const auto seen = [&](eOutcome outcome) {
        return tally.failures.count(outcome) != 0 ||
               (outcome == eOutcome::DestinationLost && !end.folderExists && onDisk > 0);
    };
    for (const eOutcome outcome : HeadlineOutcomes())
        if (seen(outcome)) return Ended(onDisk, OutcomeHeadline(outcome, tally.recovered > 0));
    if (end.allSucceeded) return QStringLiteral("数据恢复已完成");
    if (onDisk == 0) return QStringLiteral("数据恢复失败，没有文件被完整恢复");
    // Every file is there, some of them with a note their rows give.
    if (tally.kept > 0 && tally.notKept == 0 && onDisk >= end.fileCount)
        return QStringLiteral("数据恢复已完成，%1个文件已保存但已损坏或不完整").arg(tally.kept);
    return QStringLiteral("数据恢复已完成，导出过程可能存在异常");
}
