#include "ExportTexts.h"

const QString g_qsExportStatusText = QString::fromUtf8(
    "<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#4D4D4D;'>数据恢复已完成："
    "<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#178EF0;'>%1%");
const QString g_qsExportFileName = QString::fromUtf8("正在恢复：%1");
