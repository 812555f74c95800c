// The addresses of the user's recording pages: a GET with the token line.
#pragma once

#include "CKVQGetProtocolTask.h"
#include "CServerSetting.h"
#include "IKVQServices.h"

class CKVQOpenHomePageTask : public CKVQGetProtocolTask {
public:
    CKVQOpenHomePageTask(const CServerSetting& setting, IKVQToken* token);
    bool ParseRes(Json::Value& data) override;
};
