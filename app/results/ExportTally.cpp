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
    const auto seen = [&tally](eOutcome outcome) { return tally.failures.count(outcome) != 0; };
    if (seen(eOutcome::OnScannedDrive))
        return QStringLiteral("数据恢复失败：保存位置位于正在恢复的磁盘上，没有写入任何文件");
    // A disk that went explains every file after it, changed or not.
    if (seen(eOutcome::SourceLost)) return Ended(onDisk, QStringLiteral("源磁盘已断开连接"));
    if (seen(eOutcome::SourceSilent)) return Ended(onDisk, QStringLiteral("源磁盘已停止响应"));
    // "Part" only while some files did come back whole.
    if (seen(eOutcome::SourceChanged))
        return Ended(onDisk, tally.recovered > 0 ? QStringLiteral("扫描后源磁盘已被改动，部分文件已不是扫描时的数据")
                                                 : QStringLiteral("扫描后源磁盘已被改动"));
    if (seen(eOutcome::DestinationLost) || (!end.folderExists && onDisk > 0))
        return Ended(onDisk, QStringLiteral("目标文件夹在恢复过程中被删除"));
    if (seen(eOutcome::DestinationFull)) return Ended(onDisk, QStringLiteral("目标磁盘已满"));
    if (end.allSucceeded) return QStringLiteral("数据恢复已完成");
    if (onDisk == 0) return QStringLiteral("数据恢复失败，没有文件被完整恢复");
    // Every file is there, some of them with a note their rows give.
    if (tally.kept > 0 && tally.notKept == 0 && onDisk >= end.fileCount)
        return QStringLiteral("数据恢复已完成，%1个文件已保存但已损坏或不完整").arg(tally.kept);
    return QStringLiteral("数据恢复已完成，导出过程可能存在异常");
}
