// The data-track service: install and login reports, and the attribution of
// the last successful install report.
#pragma once

#include <mutex>

#include "CDataTrackSetting.h"
#include "CKVQService.h"
#include "IKVQServices.h"

class CKVQDataTrack final : public IKVQDataTrack, public CKVQService {
public:
    CKVQDataTrack(const char* appCode, const char* deviceId, CThreadPool* pool, const CDataTrackSetting* setting);
    ~CKVQDataTrack();

    IKVQTask* DTInstallReport(const char* appId, const char* sessionId, const char* urlChannel, const char* appVersion,
                              const char* adAccount, const char* timeStamp, const char* mid, const char* cam) override;
    IKVQTask* DTLoginReport(const char* appId, const char* userId, const char* sessionId, const char* distinctId,
                            const char* mid, const char* cam) override;
    IKVQData* CloneADInfo() override;

    // Keeps a copy of a new attribution; runs on a worker.
    static void UpdataADInfo(void* dataTrack, IKVQData* result);

private:
    std::mutex m_lock;
    IKVQData* m_adInfo = nullptr;  // guarded by m_lock
};
