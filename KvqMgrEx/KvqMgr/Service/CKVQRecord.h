// The cloud recording service: recording entries, thumbnails, pages and the
// object-storage credentials of the last successful credential request.
#pragma once

#include <mutex>

#include "CKVQService.h"
#include "CUserRecordSetting.h"
#include "IKVQServices.h"

class CKVQRecord final : public IKVQRecord, public CKVQService {
public:
    CKVQRecord(const char* appCode, const char* deviceId, CThreadPool* pool, const CUserRecordSetting* setting,
               IKVQToken* token);
    ~CKVQRecord();

    IKVQTask* StartRecord(const char* storageCode, const char* format) override;
    IKVQTask* CompleteRecord(const char* id, int fileSize, int duration, const char* spec) override;
    IKVQTask* UploadThumbNail(const char* id, const char* fullName, const char* storageCode) override;
    IKVQTask* GetRecordPage() override;
    IKVQTask* GetOssToken(const char* userId) override;
    IKVQData* CloneOssInfo() override;

    // Keeps a copy of new credentials; runs on a worker.
    static void UpdateOssInfo(void* record, IKVQData* result);

private:
    IKVQToken* m_token;
    std::mutex m_lock;
    IKVQData* m_ossInfo = nullptr;  // guarded by m_lock
};
