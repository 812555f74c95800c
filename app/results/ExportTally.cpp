#include "ExportTally.h"

namespace {

// "未完成" once some files were recovered, else "失败", with the reason.
QString Ended(unsigned recovered, const QString& why)
{
    return (recovered > 0 ? QStringLiteral("数据恢复未完成：") : QStringLiteral("数据恢复失败：")) + why;
}

}  // namespace

void tagExportTally::Add(eOutcome outcome)
{
    if (outcome == eOutcome::Success)
        ++recovered;
    else
        failures.insert(outcome);
}

void tagExportTally::Lose(bool wasRecovered)
{
    if (wasRecovered && recovered > 0) --recovered;
    failures.insert(eOutcome::DestinationLost);
}

QString FinishedText(const tagExportTally& tally, const tagExportEnd& end)
{
    const unsigned recovered = tally.recovered;
    if (end.stopped) {
        const unsigned left = end.fileCount > recovered ? end.fileCount - recovered : 0;
        return QStringLiteral("数据恢复已停止：已恢复%1个文件，%2个文件未恢复").arg(recovered).arg(left);
    }
    const auto seen = [&tally](eOutcome outcome) { return tally.failures.count(outcome) != 0; };
    if (seen(eOutcome::OnScannedDrive))
        return QStringLiteral("数据恢复失败：保存位置位于正在恢复的磁盘上，没有写入任何文件");
    // A disk that went explains every file after it, changed or not.
    if (seen(eOutcome::SourceLost)) return Ended(recovered, QStringLiteral("源磁盘已断开连接"));
    // "Part" only while some files did come back whole.
    if (seen(eOutcome::SourceChanged))
        return Ended(recovered, recovered > 0 ? QStringLiteral("扫描后源磁盘已被改动，部分文件已不是扫描时的数据")
                                              : QStringLiteral("扫描后源磁盘已被改动"));
    if (seen(eOutcome::DestinationLost) || (!end.folderExists && recovered > 0))
        return Ended(recovered, QStringLiteral("目标文件夹在恢复过程中被删除"));
    if (seen(eOutcome::DestinationFull)) return Ended(recovered, QStringLiteral("目标磁盘已满"));
    if (end.allSucceeded) return QStringLiteral("数据恢复已完成");
    if (recovered == 0) return QStringLiteral("数据恢复失败，没有文件被完整恢复");
    return QStringLiteral("数据恢复已完成，导出过程可能存在异常");
}
