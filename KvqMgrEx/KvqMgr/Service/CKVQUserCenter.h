// The user centre: the uninstall-reason list, the share code and the owner
// of the access-token source.
#pragma once

#include <string>

#include "CKVQService.h"
#include "CKVQToken.h"
#include "CUserCenterSetting.h"
#include "IKVQServices.h"

class CKVQUserCenter final : public IKVQMgr, public CKVQService {
public:
    CKVQUserCenter(const char* appCode, const char* deviceId, CThreadPool* pool, const CUserCenterSetting* setting,
                   const char* arg4, const char* arg5);
    ~CKVQUserCenter() = default;

    IKVQTask* QueryUninstallReason() override;
    IKVQTask* QueryShareCode(const char* strategyCode, const char* businessCode, const char* password,
                             bool isDuplicateCreation) override;
    IKVQToken* GetToken() override { return &m_token; }

private:
    std::string m_arg4;
    std::string m_arg5;
    CKVQToken m_token;
};
