// The process-wide configuration of the telemetry library: who the
// application is, where reports and analytics go, the keys that seal them and
// the super properties every analytics event starts from. Every field is read
// and written under the object's lock, so set-up and the sender never race.
#pragma once

#include <json/json.h>

#include <ctime>
#include <mutex>
#include <string>

#include "CLock.h"
#include "CMidSources.h"
#include "CSystemInfo.h"

namespace xlo {

class xloConfig {
public:
    // The machine's own sources; the package name is the running
    // executable's file name.
    xloConfig(CSystemInfo& system, CMidSources& midSources, const std::string& packageName);
    xloConfig(const xloConfig&) = delete;
    xloConfig& operator=(const xloConfig&) = delete;

    // Created on first use and never destroyed; a creation that throws is
    // tried again at the next call.
    static xloConfig& Instance();
    // Where the machine identifier comes from (the library sets its own at
    // load); without one the identifier is "".
    static void SetMachineIdSource(const char* (*source)());
    static std::string MachineId();

    // "," becomes "." and, when anything is left, blanks go: "1,2 .3" -> "1.2.3".
    static std::string NormaliseVersion(const std::string& version);
    // Upper-case MD5 hex of "%08d%08d": the local date as yyyymmdd and the
    // milliseconds of the day, whose last three digits are randomPart.
    static std::string MakeTripId(const std::tm& localTime, unsigned randomPart);

    // Empty id or key: nothing changes.
    void SetApplyKey(const std::string& applicationId, const std::string& applicationKey);
    // Empty arguments keep their fields.
    void SetAppInfo(const std::string& clientType, const std::string& packageName, const std::string& version);
    void SetPublicKeyPem(const std::string& pem);
    void SetPrivateKeyPem(const std::string& pem);
    void SetRequestHost(const std::string& host, unsigned short port);
    void SetAnalyticsHost(const std::string& host, unsigned short port);
    void SetAnalyticsPath(const std::string& path);
    void SetDistinctId(const std::string& id);
    // An empty original id is replaced by the distinct id, else by the
    // machine identifier.
    void BindDistinctId(const std::string& originalId, const std::string& newId);
    void SetSuperProperty(const std::string& name, const std::string& value);
    void SetArchiveTimeStamp(const std::string& stamp);
    // The stamp, emptied: it names one archive.
    std::string TakeArchiveTimeStamp();
    // False for anything but https: every message carries identifiers.
    bool SetProtocol(const std::string& protocol);
    void SetUrlVersionPrefix(const std::string& prefix);
    void EnableSandbox();

    std::string GetApplicationId() const;
    std::string GetApplicationKey() const;
    std::string GetPackageName() const;
    std::string GetApplicationVersion() const;
    std::string GetSandbox() const;
    // "" until set: there is no built-in server.
    std::string GetRequestHost() const;
    std::string GetRequestPort() const;
    std::string GetUrlVersionPrefix() const;
    std::string GetProtocol() const;
    std::string GetSdkVersion() const;
    std::string GetPublicKeyPem() const;
    std::string GetPrivateKeyPem() const;
    std::string GetTripId() const;
    std::string GetClientType() const;
    // "" until set: there is no built-in collector.
    std::string GetAnalyticsHost() const;
    std::string GetAnalyticsPort() const;
    std::string GetAnalyticsPath() const;
    std::string GetOriginalId() const;
    std::string GetDistinctId() const;
    Json::Value GetSuperProperties() const;
    // Built once, at the first call; later changes of the package name or
    // version do not reach it.
    std::string GetUserAgent();

private:
    void FillSuperProperties(CSystemInfo& system, CMidSources& midSources);
    void Set(std::string& field, const std::string& value);
    std::string Get(const std::string& field) const;

    mutable CLock m_lock;
    CSystemInfo& m_system;
    std::string m_applicationId;
    std::string m_applicationKey;
    std::string m_packageName;
    std::string m_applicationVersion;
    std::string m_sandbox = "False";
    std::string m_requestHost;
    std::string m_requestPort = "443";
    std::string m_archiveTimeStamp;
    std::string m_urlVersionPrefix = "/v1";
    std::string m_protocol = "https";
    std::string m_sdkVersion = "2.0.0.1";
    std::string m_publicKeyPem;
    std::string m_privateKeyPem;
    std::string m_tripId;
    std::string m_clientType;
    std::string m_analyticsHost;
    std::string m_analyticsPort = "8106";
    std::string m_analyticsPath;
    std::string m_originalId;
    std::string m_distinctId;
    Json::Value m_superProperties;
    std::once_flag m_userAgentOnce;
    std::string m_userAgent;
};

}  // namespace xlo
