// A recording entry started for a storage code and a format.
#pragma once

#include "CKVQPostProtocolTask.h"
#include "CServerSetting.h"
#include "IKVQServices.h"

class CKVQStartRecordTask : public CKVQPostProtocolTask {
public:
    CKVQStartRecordTask(const CServerSetting& setting, IKVQToken* token, const char* storageCode, const char* format);
    bool ParseRes(Json::Value& data) override;
};
