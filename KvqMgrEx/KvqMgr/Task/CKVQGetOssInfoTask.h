// The object-storage credentials: a request sealed by the log server, sent
// once, whose reply data the log server opens.
#pragma once

#include <string>

#include "CKVQPostProtocolTask.h"
#include "CServerSetting.h"

class CKVQGetOssInfoTask : public CKVQPostProtocolTask {
public:
    using Hook = void (*)(void* context, IKVQData* result);

    CKVQGetOssInfoTask(const CServerSetting& setting, const std::string& appCode, const char* userId, Hook hook,
                       void* hookContext);
    void Run(INetworkAccess* network) override;
    bool ParseRes(Json::Value& data) override;

    // The credentials in an opened reply text; false when it is not JSON or
    // has no "business".
    bool ReadOpenedReply(const std::string& opened);

private:
    void OnSucceeded() override;
    // The sealed request bytes; empty without a log server or when sealing fails.
    std::string Seal() const;

    std::string m_body;
    std::string m_host;
    Hook m_hook;
    void* m_hookContext;
};
