// The entry points: the process-wide service objects, created once by
// KVQGlobalInit and destroyed by KVQGlobalUninit, pool first.
#include <memory>
#include <mutex>

#include "CKVQDataTrack.h"
#include "CKVQRecord.h"
#include "CKVQUserCenter.h"
#include "CServerSettingMgr.h"
#include "CThreadPool.h"
#include "KvqMgrEx.h"

namespace {

constexpr int kMinWorkers = 4;
constexpr int kMaxWorkers = 64;

// The five objects the library owns. Every service points to the pool and
// into the settings, and the recording service holds the user centre's token
// source, so they go in this order: the pool first (every running job ends
// before a service goes), then the recording service, the user centre, the
// data track, and the settings last.
struct tagServices {
    std::unique_ptr<CServerSettingMgr> setting;
    std::unique_ptr<CThreadPool> pool;
    std::unique_ptr<CKVQUserCenter> userCenter;
    std::unique_ptr<CKVQDataTrack> dataTrack;
    std::unique_ptr<CKVQRecord> record;

    tagServices() = default;
    tagServices(tagServices&&) = default;
    tagServices& operator=(tagServices&&) = default;
    ~tagServices()
    {
        pool.reset();
        record.reset();
        userCenter.reset();
        dataTrack.reset();
        setting.reset();
    }
};

// Init, uninit and the accessors may come from several threads at once.
std::mutex g_lock;
tagServices g_services;

template <class Service>
Service* Guarded(const std::unique_ptr<Service>& service)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return service.get();
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool KVQGlobalInit(const char* settingPath, const char* appCode,
                                                          const char* deviceId, const char* arg4, const char* arg5,
                                                          const char*, const char*)
{
    if (settingPath == nullptr || appCode == nullptr || deviceId == nullptr || arg4 == nullptr) return false;
    std::lock_guard<std::mutex> hold(g_lock);
    tagServices& s = g_services;
    try {
        if (!s.setting) s.setting = std::make_unique<CServerSettingMgr>(settingPath, appCode);
        if (!s.pool) s.pool = std::make_unique<CThreadPool>(kMinWorkers, kMaxWorkers);
        if (!s.userCenter) {
            s.userCenter = std::make_unique<CKVQUserCenter>(appCode, deviceId, s.pool.get(),
                                                            s.setting->GetUserCenterSetting(), arg4, arg5);
        }
        if (!s.dataTrack) {
            s.dataTrack =
                std::make_unique<CKVQDataTrack>(appCode, deviceId, s.pool.get(), s.setting->GetDataTrackSetting());
        }
        if (!s.record) {
            s.record = std::make_unique<CKVQRecord>(appCode, deviceId, s.pool.get(), s.setting->GetUserRecordSetting(),
                                                    s.userCenter->GetToken());
        }
        return true;
    } catch (...) {
        return false;
    }
}

__attribute__((visibility("default"))) IKVQDataTrack* DataTrackObject() { return Guarded(g_services.dataTrack); }
__attribute__((visibility("default"))) IKVQRecord* KVQRecordObject() { return Guarded(g_services.record); }
__attribute__((visibility("default"))) IKVQMgr* KVQObject() { return Guarded(g_services.userCenter); }

__attribute__((visibility("default"))) void KVQGlobalUninit()
{
    // Taken out under the lock and destroyed outside it: a callback still
    // running on a worker may call an accessor, which answers null from now
    // on instead of waiting for the pool that waits for it.
    tagServices taken;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        std::swap(taken, g_services);
    }
}

}  // extern "C"
