// What every service holds: its identity texts, the pool, its server values
// and the connection record its tasks point to.
#pragma once

#include <string>

#include "CServerSetting.h"
#include "skiff/INetworkAccess.h"

class CThreadPool;
class CKVQBaseTask;
class IKVQTask;

class CKVQService {
public:
    CKVQService(const char* appCode, const char* deviceId, CThreadPool* pool, const CServerSetting* setting);
    CKVQService(const CKVQService&) = delete;
    CKVQService& operator=(const CKVQService&) = delete;

    // Tasks can be made: a pool, server values, a host that fits the
    // connection record and an application code fit for a header line.
    bool Ready() const { return m_ready; }
    const CServerSetting& Setting() const { return *m_setting; }
    const std::string& AppCode() const { return m_appCode; }

protected:
    ~CKVQService() = default;
    // Points the task at the connection record and the pool.
    IKVQTask* Prepare(CKVQBaseTask* task);

private:
    std::string m_appCode;
    std::string m_deviceId;
    CThreadPool* m_pool;
    const CServerSetting* m_setting;
    tagNetConnInfo m_connection{};
    bool m_ready = false;
};

// A null text as an empty one.
inline const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }
