// The services a client reaches through the services client's entry points.
// Every operation that makes a task returns it with one reference for the
// caller, not started, or null.
#pragma once

#include "IKVQData.h"
#include "IKVQTask.h"

class IKVQDataTrack {
public:
    // A null argument stands for an empty text.
    virtual IKVQTask* DTInstallReport(const char* appId, const char* sessionId, const char* urlChannel,
                                      const char* appVersion, const char* adAccount, const char* timeStamp,
                                      const char* mid, const char* cam) = 0;
    virtual IKVQTask* DTLoginReport(const char* appId, const char* userId, const char* sessionId,
                                    const char* distinctId, const char* mid, const char* cam) = 0;
    // A copy of the last attribution (type 16) that the caller owns, or null.
    virtual IKVQData* CloneADInfo() = 0;

protected:
    ~IKVQDataTrack() = default;
};

// The user's access token.
class IKVQToken {
public:
    // Copies the token, cut to size - 1 bytes; false when there is none.
    virtual bool GetAccessToken(char* buffer, int size) = 0;
    virtual void SetAccessToken(const char* token) = 0;

protected:
    ~IKVQToken() = default;
};

class IKVQMgr {
public:
    virtual IKVQTask* QueryUninstallReason() = 0;
    virtual IKVQTask* QueryShareCode(const char* strategyCode, const char* businessCode, const char* password,
                                     bool isDuplicateCreation) = 0;
    virtual IKVQToken* GetToken() = 0;

protected:
    ~IKVQMgr() = default;
};

class IKVQRecord {
public:
    virtual IKVQTask* StartRecord(const char* storageCode, const char* format) = 0;
    virtual IKVQTask* CompleteRecord(const char* id, int fileSize, int duration, const char* spec) = 0;
    virtual IKVQTask* UploadThumbNail(const char* id, const char* fullName, const char* storageCode) = 0;
    virtual IKVQTask* GetRecordPage() = 0;
    virtual IKVQTask* GetOssToken(const char* userId) = 0;
    // A copy of the last credentials (type 18) that the caller owns, or null.
    virtual IKVQData* CloneOssInfo() = 0;

protected:
    ~IKVQRecord() = default;
};
