/*
 * Builds the service's two report tasks from caller text and keeps the latest advertisement
 * attribution. The install task is given UpdataADInfo, with this object as context. UpdataADInfo
 * stores a clone of the result under m_lock. CloneADInfo hands out a further clone under the same
 * lock, so each holder owns its own copy and releases it independently.
 */
#include "CKVQDataTrack.h"

#include <new>

#include "CKVQAdInfo.h"
#include "CKVQData.h"
#include "CKVQGetAdInfoTask.h"
#include "CKVQLoginReportTask.h"

CKVQDataTrack::CKVQDataTrack(const char* appCode, const char* deviceId, CThreadPool* pool,
                             const CDataTrackSetting* setting)
    : CKVQService(appCode, deviceId, pool, setting)
{
}

CKVQDataTrack::~CKVQDataTrack()
{
    // Releases the one reference that the stored copy holds.
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_adInfo != nullptr) m_adInfo->Release();
}

IKVQTask* CKVQDataTrack::DTInstallReport(const char* appId, const char* sessionId, const char* urlChannel,
                                         const char* appVersion, const char* adAccount, const char* timeStamp,
                                         const char* mid, const char* cam)
{
    // When the service is not ready, no task object is created at all.
    if (!Ready()) return nullptr;
    auto* task = new (std::nothrow) CKVQGetAdInfoTask(Setting(), UpdataADInfo, this);
    if (task == nullptr) return nullptr;
    task->AddField("ad_account", TextOrEmpty(adAccount));
    task->AddField("app_id", TextOrEmpty(appId));
    task->AddField("app_version", TextOrEmpty(appVersion));
    task->AddField("cam", TextOrEmpty(cam));
    task->AddField("distinct_id", "");  // never sent, whatever the caller has
    task->AddField("mid", TextOrEmpty(mid));
    task->AddField("session_id", TextOrEmpty(sessionId));
    task->AddField("time_stamp", TextOrEmpty(timeStamp));
    task->AddField("url_channel", TextOrEmpty(urlChannel));
    return Prepare(task);
}

IKVQTask* CKVQDataTrack::DTLoginReport(const char* appId, const char* userId, const char* sessionId,
                                       const char* distinctId, const char* mid, const char* cam)
{
    if (!Ready()) return nullptr;
    auto* task = new (std::nothrow) CKVQLoginReportTask(Setting());
    if (task == nullptr) return nullptr;
    task->AddField("app_id", TextOrEmpty(appId));
    task->AddField("cam", TextOrEmpty(cam));
    task->AddField("distinct_id", TextOrEmpty(distinctId));
    task->AddField("mid", TextOrEmpty(mid));
    task->AddField("qduid", TextOrEmpty(userId));
    task->AddField("session_id", TextOrEmpty(sessionId));
    return Prepare(task);
}

IKVQData* CKVQDataTrack::CloneADInfo()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The clone starts with one reference, which the caller must release. Null when nothing is
    // stored yet or the allocation fails.
    return m_adInfo != nullptr ? static_cast<CKVQData<CKVQAdInfo>*>(m_adInfo)->Clone() : nullptr;
}

void CKVQDataTrack::UpdataADInfo(void* dataTrack, IKVQData* result)
{
    // A null result leaves the stored info as it was.
    if (result == nullptr) return;
    auto* self = static_cast<CKVQDataTrack*>(dataTrack);
    // The cast requires the task to deliver a CKVQData<CKVQAdInfo>. Only the copy is kept; result
    // stays the caller's. The clone is made before locking, which keeps the locked section short.
    IKVQData* copy = static_cast<CKVQData<CKVQAdInfo>*>(result)->Clone();
    std::lock_guard<std::mutex> hold(self->m_lock);
    // Releasing the old copy first keeps exactly one stored reference. A failed Clone stores null,
    // so later CloneADInfo calls answer null until a new result arrives.
    if (self->m_adInfo != nullptr) self->m_adInfo->Release();
    self->m_adInfo = copy;
}
