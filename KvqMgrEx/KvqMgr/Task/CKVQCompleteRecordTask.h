// A recording completed with its file's size and duration.
#pragma once

#include "CKVQPostProtocolTask.h"
#include "CServerSetting.h"
#include "IKVQServices.h"

class CKVQCompleteRecordTask : public CKVQPostProtocolTask {
public:
    CKVQCompleteRecordTask(const CServerSetting& setting, IKVQToken* token, const char* id, int fileSize, int duration,
                           const char* spec);
    bool ParseRes(Json::Value&) override { return true; }
};
