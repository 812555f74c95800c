// The entry points: the process-wide service objects, created once by
// KVQGlobalInit and destroyed by KVQGlobalUninit, pool first.
#include <mutex>

#include "CKVQDataTrack.h"
#include "CKVQRecord.h"
#include "CKVQUserCenter.h"
#include "CServerSettingMgr.h"
#include "CThreadPool.h"
#include "KvqMgrEx.h"

namespace {

std::mutex g_lock;  // init and uninit from several threads at once
CServerSettingMgr* g_pSetting = nullptr;
CThreadPool* g_pThreadPool = nullptr;
CKVQUserCenter* g_pKVQMgr = nullptr;
CKVQDataTrack* g_pDataTrack = nullptr;
CKVQRecord* g_pRecord = nullptr;

constexpr int kMinWorkers = 4;
constexpr int kMaxWorkers = 64;

template <class T>
void Destroy(T*& object)
{
    delete object;
    object = nullptr;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool KVQGlobalInit(const char* settingPath, const char* appCode,
                                                          const char* deviceId, const char* arg4, const char* arg5,
                                                          const char*, const char*)
{
    if (settingPath == nullptr || appCode == nullptr || deviceId == nullptr || arg4 == nullptr) return false;
    std::lock_guard<std::mutex> hold(g_lock);
    try {
        if (g_pSetting == nullptr) g_pSetting = new CServerSettingMgr(settingPath, appCode);
        if (g_pThreadPool == nullptr) g_pThreadPool = new CThreadPool(kMinWorkers, kMaxWorkers);
        if (g_pKVQMgr == nullptr) {
            g_pKVQMgr = new CKVQUserCenter(appCode, deviceId, g_pThreadPool, g_pSetting->GetUserCenterSetting(), arg4,
                                           arg5);
        }
        if (g_pDataTrack == nullptr) {
            g_pDataTrack = new CKVQDataTrack(appCode, deviceId, g_pThreadPool, g_pSetting->GetDataTrackSetting());
        }
        if (g_pRecord == nullptr) {
            g_pRecord = new CKVQRecord(appCode, deviceId, g_pThreadPool, g_pSetting->GetUserRecordSetting(),
                                       g_pKVQMgr->GetToken());
        }
        return true;
    } catch (...) {
        return false;
    }
}

__attribute__((visibility("default"))) IKVQDataTrack* DataTrackObject() { return g_pDataTrack; }
__attribute__((visibility("default"))) IKVQRecord* KVQRecordObject() { return g_pRecord; }
__attribute__((visibility("default"))) IKVQMgr* KVQObject() { return g_pKVQMgr; }

__attribute__((visibility("default"))) void KVQGlobalUninit()
{
    std::lock_guard<std::mutex> hold(g_lock);
    Destroy(g_pThreadPool);
    Destroy(g_pRecord);
    Destroy(g_pKVQMgr);
    Destroy(g_pDataTrack);
    Destroy(g_pSetting);
}

}  // extern "C"
