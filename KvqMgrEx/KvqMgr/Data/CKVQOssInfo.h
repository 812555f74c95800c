// Temporary object-storage credentials for an upload.
#pragma once

#include <string>

#include "IKVQPayloads.h"

// Getters return the members' c_str(), so an unset field reads as "". A pointer stays valid until
// its setter replaces the string or the object is destroyed.
class CKVQOssInfo : public IKVQOssInfo {
public:
    const char* GetAccessKeyId() override { return m_accessKeyId.c_str(); }
    const char* GetAccessKeySecret() override { return m_accessKeySecret.c_str(); }
    const char* GetSecurityToken() override { return m_securityToken.c_str(); }
    const char* GetBaseDir() override { return m_baseDir.c_str(); }
    const char* GetStorageCode() override { return m_storageCode.c_str(); }
    // 0 until SetDuration is called; no range is enforced.
    int GetDuration() override { return m_duration; }
    const char* GetBucket() override { return m_bucket.c_str(); }
    const char* GetEndpoint() override { return m_endpoint.c_str(); }

    // Each setter moves its by-value argument into the member, so a temporary is not copied twice.
    void SetAccessKeyId(std::string value) { m_accessKeyId = std::move(value); }
    void SetAccessKeySecret(std::string value) { m_accessKeySecret = std::move(value); }
    void SetSecurityToken(std::string value) { m_securityToken = std::move(value); }
    void SetBaseDir(std::string value) { m_baseDir = std::move(value); }
    void SetStorageCode(std::string value) { m_storageCode = std::move(value); }
    void SetDuration(int value) { m_duration = value; }
    void SetBucket(std::string value) { m_bucket = std::move(value); }
    void SetEndpoint(std::string value) { m_endpoint = std::move(value); }

private:
    std::string m_accessKeyId;
    std::string m_accessKeySecret;
    std::string m_securityToken;
    std::string m_baseDir;
    std::string m_storageCode;
    int m_duration = 0;
    std::string m_bucket;
    std::string m_endpoint;
};
