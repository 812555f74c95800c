// A recording's thumbnail registered.
#pragma once

#include "CKVQPostProtocolTask.h"
#include "CServerSetting.h"
#include "IKVQServices.h"

class CKVQUploadThumbTask : public CKVQPostProtocolTask {
public:
    CKVQUploadThumbTask(const CServerSetting& setting, IKVQToken* token, const char* id, const char* fullName,
                        const char* storageCode);
    // Succeeds without reading anything, in line with the false needData the constructor passes.
    bool ParseRes(Json::Value&) override { return true; }
};
