/*
 * Checks a service's inputs once and fills the connection record its tasks point at. Ready stays
 * false unless every check passes. Prepare then wires each new task to that record and to the
 * pool.
 */
#include "CKVQService.h"

#include <cstring>

#include "CKVQBaseTask.h"

CKVQService::CKVQService(const char* appCode, const char* deviceId, CThreadPool* pool, const CServerSetting* setting)
    : m_appCode(TextOrEmpty(appCode)), m_deviceId(TextOrEmpty(deviceId)), m_pool(pool), m_setting(setting)
{
    if (m_pool == nullptr || m_setting == nullptr || !CKVQBaseTask::IsHeaderSafe(m_appCode.c_str())) return;
    const std::string& host = m_setting->GetHost();
    // The host must fit together with its terminator, which is why memcpy copies size()+1 bytes.
    if (host.size() >= sizeof(m_connection.host)) return;
    std::memcpy(m_connection.host, host.c_str(), host.size() + 1);
    m_connection.port = *m_setting->GetPort();
    m_connection.secure = *m_setting->HasSSL();
    m_connection.proxy = nullptr;
    m_ready = true;
}

IKVQTask* CKVQService::Prepare(CKVQBaseTask* task)
{
    task->SetNetInfo(&m_connection);
    task->SetThreadPool(m_pool);
    return task;
}
