/*
 * Makes the cloud recording tasks and keeps the latest object-storage credentials. Each request
 * method checks its required texts and Ready(), builds a task from the server values and the
 * shared access token, and passes it to Prepare, which points it at the service's connection
 * record and pool; a null return means no task was made. GetOssToken registers UpdateOssInfo as
 * the task's success hook, which stores a clone of the credentials under m_lock. CloneOssInfo then
 * gives each caller a further clone of that stored copy.
 */
#include "CKVQRecord.h"

#include <new>

#include "CKVQCompleteRecordTask.h"
#include "CKVQData.h"
#include "CKVQGetOssInfoTask.h"
#include "CKVQOpenHomePageTask.h"
#include "CKVQOssInfo.h"
#include "CKVQStartRecordTask.h"
#include "CKVQUploadThumbTask.h"

CKVQRecord::CKVQRecord(const char* appCode, const char* deviceId, CThreadPool* pool, const CUserRecordSetting* setting,
                       IKVQToken* token)
    : CKVQService(appCode, deviceId, pool, setting), m_token(token)
{
}

CKVQRecord::~CKVQRecord()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_ossInfo != nullptr) m_ossInfo->Release();
}

IKVQTask* CKVQRecord::StartRecord(const char* storageCode, const char* format)
{
    if (storageCode == nullptr || format == nullptr || !Ready()) return nullptr;
    auto* task = new (std::nothrow) CKVQStartRecordTask(Setting(), m_token, storageCode, format);
    return task != nullptr ? Prepare(task) : nullptr;
}

IKVQTask* CKVQRecord::CompleteRecord(const char* id, int fileSize, int duration, const char* spec)
{
    if (!Ready()) return nullptr;
    // id may be null here; the task sends it as an empty text.
    auto* task = new (std::nothrow) CKVQCompleteRecordTask(Setting(), m_token, id, fileSize, duration, spec);
    return task != nullptr ? Prepare(task) : nullptr;
}

IKVQTask* CKVQRecord::UploadThumbNail(const char* id, const char* fullName, const char* storageCode)
{
    if (fullName == nullptr || storageCode == nullptr || !Ready()) return nullptr;
    auto* task = new (std::nothrow) CKVQUploadThumbTask(Setting(), m_token, id, fullName, storageCode);
    return task != nullptr ? Prepare(task) : nullptr;
}

IKVQTask* CKVQRecord::GetRecordPage()
{
    if (!Ready()) return nullptr;
    auto* task = new (std::nothrow) CKVQOpenHomePageTask(Setting(), m_token);
    return task != nullptr ? Prepare(task) : nullptr;
}

IKVQTask* CKVQRecord::GetOssToken(const char* userId)
{
    if (userId == nullptr || !Ready()) return nullptr;
    // this is the hook's context and UpdateOssInfo dereferences it on a worker, so the service
    // must outlive the task's run.
    auto* task = new (std::nothrow) CKVQGetOssInfoTask(Setting(), AppCode(), userId, UpdateOssInfo, this);
    return task != nullptr ? Prepare(task) : nullptr;
}

IKVQData* CKVQRecord::CloneOssInfo()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_ossInfo != nullptr ? static_cast<CKVQData<CKVQOssInfo>*>(m_ossInfo)->Clone() : nullptr;
}

void CKVQRecord::UpdateOssInfo(void* record, IKVQData* result)
{
    auto* self = static_cast<CKVQRecord*>(record);
    // Cloned before the lock is taken, so the lock is held only for the swap. The task keeps its
    // own result. The old copy is released only once the new one is ready to take its place.
    IKVQData* copy = static_cast<CKVQData<CKVQOssInfo>*>(result)->Clone();
    std::lock_guard<std::mutex> hold(self->m_lock);
    if (self->m_ossInfo != nullptr) self->m_ossInfo->Release();
    self->m_ossInfo = copy;
}
