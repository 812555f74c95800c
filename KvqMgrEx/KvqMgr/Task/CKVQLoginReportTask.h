// The login report: a form POST whose reply data is not read.
#pragma once

#include "CKVQPostProtocolTask.h"
#include "CServerSetting.h"

class CKVQLoginReportTask : public CKVQPostProtocolTask {
public:
    explicit CKVQLoginReportTask(const CServerSetting& setting);
    using CKVQPostProtocolTask::AddField;
    bool ParseRes(Json::Value&) override { return true; }
};
