/*
 * Sets up the login report as a form POST to path 2 of the settings. Callers add its fields
 * through AddField.
 */
#include "CKVQLoginReportTask.h"

namespace {
constexpr int kLoginPath = 2;
}

CKVQLoginReportTask::CKVQLoginReportTask(const CServerSetting& setting)
    : CKVQPostProtocolTask(true, setting.GetHost(), *setting.GetPort(), setting.GetUrl(kLoginPath),
                           setting.GetApiVersion(), *setting.HasSSL(), setting.GetCommonHeader())
{
    UseIntegerCodes();
}
