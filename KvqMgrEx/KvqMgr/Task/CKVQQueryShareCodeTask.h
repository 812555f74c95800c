// The share code: a JSON POST whose reply data names the user strategy code.
#pragma once

#include "CKVQPostProtocolTask.h"
#include "CServerSetting.h"
#include "IKVQServices.h"

class CKVQQueryShareCodeTask : public CKVQPostProtocolTask {
public:
    CKVQQueryShareCodeTask(const CServerSetting& setting, IKVQToken* token, const char* strategyCode,
                           const char* businessCode, const char* password, bool isDuplicateCreation);
    bool ParseRes(Json::Value& data) override;
};
