// The uninstall-reason list: a GET whose reply data is an array of reasons.
#pragma once

#include "CKVQGetProtocolTask.h"
#include "CServerSetting.h"

class CKVUninstallReasonTask : public CKVQGetProtocolTask {
public:
    CKVUninstallReasonTask(const CServerSetting& setting, const std::string& appCode);
    bool ParseRes(Json::Value& data) override;
};
