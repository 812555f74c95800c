/*
 * Builds the user centre's tasks after the same Ready() check the other services use. The
 * share-code task reads the token this object owns, so it sees whatever SetAccessToken last
 * stored.
 */
#include "CKVQUserCenter.h"

#include <new>

#include "CKVQQueryShareCodeTask.h"
#include "CKVUninstallReasonTask.h"

CKVQUserCenter::CKVQUserCenter(const char* appCode, const char* deviceId, CThreadPool* pool,
                               const CUserCenterSetting* setting, const char* arg4, const char* arg5)
    : CKVQService(appCode, deviceId, pool, setting), m_arg4(TextOrEmpty(arg4)), m_arg5(TextOrEmpty(arg5))
{
}

IKVQTask* CKVQUserCenter::QueryUninstallReason()
{
    if (!Ready()) return nullptr;
    auto* task = new (std::nothrow) CKVUninstallReasonTask(Setting(), AppCode());
    return task != nullptr ? Prepare(task) : nullptr;
}

IKVQTask* CKVQUserCenter::QueryShareCode(const char* strategyCode, const char* businessCode, const char* password,
                                         bool isDuplicateCreation)
{
    if (strategyCode == nullptr || businessCode == nullptr || !Ready()) return nullptr;
    // password may be null. The task gets a pointer to the member token, which is valid only while
    // this object lives.
    auto* task = new (std::nothrow)
        CKVQQueryShareCodeTask(Setting(), &m_token, strategyCode, businessCode, password, isDuplicateCreation);
    return task != nullptr ? Prepare(task) : nullptr;
}
