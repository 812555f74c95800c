// The two formats of the recovery progress page: the status line with the
// percentage and the name of the file being recovered.
#pragma once

#include <QString>

extern const QString g_qsExportStatusText;
extern const QString g_qsExportFileName;
