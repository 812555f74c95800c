// The two formats of the recovery progress page: the status line with the
// percentage and the name of the file being recovered; and why a chosen
// destination takes no file, as both pages of the dialog say it.
#pragma once

#include <QString>

#include "CExportDestination.h"

extern const QString g_qsExportStatusText;
extern const QString g_qsExportFileName;

QString DestinationProblemText(eDestinationProblem problem);
