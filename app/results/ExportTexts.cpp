/*
 * Defines the progress page's formats and maps each destination problem to its message.
 */
#include "ExportTexts.h"

// %1 takes the percentage, and the trailing % is a literal sign after it.
const QString g_qsExportStatusText = QStringLiteral(
    "<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#4D4D4D;'>数据恢复已完成："
    "<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#178EF0;'>%1%");
const QString g_qsExportFileName = QStringLiteral("正在恢复：%1");

QString DestinationProblemText(eDestinationProblem problem)
{
    switch (problem) {
    case eDestinationProblem::NotFolder: return QStringLiteral("目标路径不是文件夹");
    case eDestinationProblem::NotWritable: return QStringLiteral("目标文件夹不可写入");
    case eDestinationProblem::NotFullPath: return QStringLiteral("目标路径不是完整路径");
    case eDestinationProblem::CannotMake: return QStringLiteral("目标文件夹不存在且无法创建");
    case eDestinationProblem::NoAnswer: return QStringLiteral("目标位置所在的磁盘没有响应");
    // Any value not listed above, NotExist included, reads as a missing path.
    default: return QStringLiteral("目标路径不存在");
    }
}
