// Result payloads that a caller reads through a task's IKVQData.
#pragma once

// Attribution values as C strings plus one integer match type; the protected non-virtual
// destructor means code holding this pointer cannot delete it.
class IKVQAdInfo {
public:
    virtual const char* GetDistinctId() = 0;
    virtual const char* GetSessionId() = 0;
    virtual const char* GetUtmContent() = 0;
    virtual const char* GetUtmCampaign() = 0;
    virtual const char* GetUtmMedium() = 0;
    virtual const char* GetUtmSource() = 0;
    virtual const char* GetUtmTerm() = 0;
    virtual const char* GetBdVid() = 0;
    virtual const char* GetUrlPath() = 0;
    virtual int GetMatchType() = 0;

protected:
    ~IKVQAdInfo() = default;
};

// Storage credentials, likewise not deletable through this interface; GetDuration is the only
// integer field.
class IKVQOssInfo {
public:
    virtual const char* GetAccessKeyId() = 0;
    virtual const char* GetAccessKeySecret() = 0;
    virtual const char* GetSecurityToken() = 0;
    virtual const char* GetBaseDir() = 0;
    virtual const char* GetStorageCode() = 0;
    virtual int GetDuration() = 0;
    virtual const char* GetBucket() = 0;
    virtual const char* GetEndpoint() = 0;

protected:
    ~IKVQOssInfo() = default;
};

// Names of a recording once started, each read as a C string.
class IKVQRecordStartInfo {
public:
    virtual const char* GetId() = 0;
    virtual const char* GetFileName() = 0;
    virtual const char* GetFullName() = 0;
    virtual const char* GetVideoName() = 0;

protected:
    ~IKVQRecordStartInfo() = default;
};

// Two URLs of a recording, read as C strings.
class IKVQRecordUrlInfo {
public:
    virtual const char* GetShareUrl() = 0;
    virtual const char* GetCenterUrl() = 0;

protected:
    ~IKVQRecordUrlInfo() = default;
};

// One entry of the reason list below: an id and its text.
class IKVQUninstallReasonInfo {
public:
    virtual const char* GetReasonId() = 0;
    virtual const char* GetContent() = 0;

protected:
    ~IKVQUninstallReasonInfo() = default;
};

// Entries are reached only by index through GetReasonInfo; the count tells how many to ask for,
// and an out-of-range index yields null.
class IKVQUninstallReasonsInfo {
public:
    virtual int GetReasonCount() = 0;
    // Null for an index out of range.
    virtual IKVQUninstallReasonInfo* GetReasonInfo(int index) = 0;

protected:
    ~IKVQUninstallReasonsInfo() = default;
};
