/*
 * Holds one configuration object, made lazily by Instance from the machine's system and mid
 * sources and the executable's file name. The constructor fixes the trip id and a first set of
 * super properties. The exported setters then replace fields one at a time under m_lock, and
 * getters hand back copies taken under the same lock. A few setters keep m_superProperties in step
 * with the fields it mirrors, appId and app_version. The machine identifier sits outside the
 * object in an atomic pointer, and the user agent is built once and then left alone.
 */
#include "xloConfig.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <random>

#include "CLockHold.h"
#include "Md5Hex.h"
#include "XloPath.h"
#include "XloUtil.h"

namespace xlo {

namespace {

// Atomic rather than guarded by m_lock, so MachineId can run while BindDistinctId holds that lock.
std::atomic<const char* (*)()> g_machineIdSource{nullptr};

unsigned RandomBelowThousand()
{
    std::random_device device;
    // The range is 0 to 999, which become the three low digits of the trip id's millisecond field.
    return device() % 1000;
}

}  // namespace

xloConfig::xloConfig(CSystemInfo& system, CMidSources& midSources, const std::string& packageName)
    : m_system(system), m_packageName(packageName)
{
    m_applicationVersion = NormaliseVersion(system.GetBundleVersion());
    // The built-in SDK version goes through the same normalising as the application's version.
    m_sdkVersion = NormaliseVersion(m_sdkVersion);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The random part comes from the system, not from a C generator seeded
    // with the second: two runs started together keep their trips apart.
    m_tripId = MakeTripId(local, RandomBelowThousand());
    // Runs last, since it reads m_applicationVersion and m_sdkVersion set above; m_applicationId
    // is still empty, so appId starts as "" until SetApplyKey.
    FillSuperProperties(system, midSources);
}

xloConfig& xloConfig::Instance()
{
    static xloConfig config(CSystemInfo::Instance(), CMidSources::Instance(), ExtractFileName(ExecutablePath()));
    return config;
}

void xloConfig::SetMachineIdSource(const char* (*source)()) { g_machineIdSource = source; }

std::string xloConfig::MachineId()
{
    const char* (*source)() = g_machineIdSource.load();
    const char* mid = source != nullptr ? source() : nullptr;
    return mid != nullptr ? std::string(mid) : std::string();
}

std::string xloConfig::NormaliseVersion(const std::string& version)
{
    std::string text = ReplaceAll(version, ",", ".");
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

std::string xloConfig::MakeTripId(const std::tm& localTime, unsigned randomPart)
{
    // Example: 01:02:03 with randomPart 456 gives dayMs (3600+120+3)*1000+456 = 3723456, printed
    // as 03723456; the largest value, 86399999, still fits in eight digits.
    const int date = (localTime.tm_year + 1900) * 10000 + (localTime.tm_mon + 1) * 100 + localTime.tm_mday;
    const int dayMs = (localTime.tm_hour * 3600 + localTime.tm_min * 60 + localTime.tm_sec) * 1000 +
                      static_cast<int>(randomPart % 1000);
    char text[40];
    const int length = std::snprintf(text, sizeof(text), "%08d%08d", date, dayMs);
    return md5hex(text, length, true);
}

void xloConfig::FillSuperProperties(CSystemInfo& system, CMidSources& midSources)
{
    // Built in a local first and assigned under the lock in one step, so readers see either the
    // old set or the new one.
    Json::Value properties(Json::objectValue);
    properties["$lib"] = "cpp";
    properties["$lib_version"] = "0.1";
    properties["platformType"] = "PC";
    properties["appId"] = m_applicationId;
    properties["app_version"] = m_applicationVersion;
    properties["ip"] = "";
    properties["lib_version"] = m_sdkVersion;
    properties["mac1"] = midSources.GetEthernetAddress();
    properties["os_name"] = system.GetOsName();
    properties["os_version"] = system.GetOsVersion();
    properties["os_number"] = "64";
    properties["cpu_model"] = system.GetProcessorModel();
    // cpu_core is text clamped at zero, while memory goes in as a JSON number.
    properties["cpu_core"] = DecimalText(static_cast<uint64_t>(std::max(system.GetProcessorCores(), 0)));
    properties["memory"] = Json::Int64(system.GetMemoryMB());
    properties["display_card"] = system.GetDisplayChipset();
    properties["remain_disk_space"] = "";
    CLockHold hold(m_lock);
    m_superProperties = properties;
}

// Set and Get copy under the lock, so a caller never holds a reference into a field that another
// thread may be replacing.
void xloConfig::Set(std::string& field, const std::string& value)
{
    CLockHold hold(m_lock);
    field = value;
}

std::string xloConfig::Get(const std::string& field) const
{
    CLockHold hold(m_lock);
    return field;
}

void xloConfig::SetApplyKey(const std::string& applicationId, const std::string& applicationKey)
{
    // Both parts or nothing, so the id and the key never come from different calls.
    if (applicationId.empty() || applicationKey.empty()) return;
    CLockHold hold(m_lock);
    m_applicationId = applicationId;
    m_applicationKey = applicationKey;
    m_superProperties["appId"] = applicationId;
}

void xloConfig::SetAppInfo(const std::string& clientType, const std::string& packageName, const std::string& version)
{
    CLockHold hold(m_lock);
    if (!clientType.empty()) m_clientType = clientType;
    if (!packageName.empty()) m_packageName = packageName;
    if (!version.empty()) {
        m_applicationVersion = NormaliseVersion(version);
        // Keeps the analytics app_version in step with the field; clientType and packageName have
        // no mirror there.
        m_superProperties["app_version"] = m_applicationVersion;
    }
}

void xloConfig::SetPublicKeyPem(const std::string& pem) { Set(m_publicKeyPem, pem); }
void xloConfig::SetPrivateKeyPem(const std::string& pem) { Set(m_privateKeyPem, pem); }

void xloConfig::SetRequestHost(const std::string& host, unsigned short port)
{
    CLockHold hold(m_lock);
    m_requestHost = host;
    // Stored as text: port 0 becomes "0", replacing the default "443".
    m_requestPort = DecimalText(port);
}

void xloConfig::SetAnalyticsHost(const std::string& host, unsigned short port)
{
    CLockHold hold(m_lock);
    m_analyticsHost = host;
    m_analyticsPort = DecimalText(port);
}

void xloConfig::SetAnalyticsPath(const std::string& path) { Set(m_analyticsPath, path); }
void xloConfig::SetDistinctId(const std::string& id) { Set(m_distinctId, id); }

void xloConfig::BindDistinctId(const std::string& originalId, const std::string& newId)
{
    CLockHold hold(m_lock);
    std::string original = originalId;
    // Example: BindDistinctId("", "u2") after SetDistinctId("u1") stores u1 as the original and u2
    // as the distinct id; with no distinct id set, the machine id is used, and that may itself be
    // "".
    if (original.empty()) original = m_distinctId;
    if (original.empty()) original = MachineId();
    m_originalId = original;
    m_distinctId = newId;
}

void xloConfig::SetSuperProperty(const std::string& name, const std::string& value)
{
    CLockHold hold(m_lock);
    // Overwrites built-in keys such as $lib too.
    m_superProperties[name] = value;
}

void xloConfig::SetArchiveTimeStamp(const std::string& stamp) { Set(m_archiveTimeStamp, stamp); }

std::string xloConfig::TakeArchiveTimeStamp()
{
    CLockHold hold(m_lock);
    std::string stamp;
    // The swap leaves the field empty, so the next Pack without a new stamp falls back to a
    // time-based name.
    stamp.swap(m_archiveTimeStamp);
    return stamp;
}

bool xloConfig::SetProtocol(const std::string& protocol)
{
    std::string lower = protocol;
    // Lower-cased first, so "HTTPS" is stored as "https"; "http" is refused and the field keeps
    // its value.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower != "https") return false;
    Set(m_protocol, lower);
    return true;
}

void xloConfig::SetUrlVersionPrefix(const std::string& prefix) { Set(m_urlVersionPrefix, prefix); }
// Replaces the default "False"; nothing in this class sets it back.
void xloConfig::EnableSandbox() { Set(m_sandbox, "True"); }

std::string xloConfig::GetApplicationId() const { return Get(m_applicationId); }
std::string xloConfig::GetApplicationKey() const { return Get(m_applicationKey); }
std::string xloConfig::GetPackageName() const { return Get(m_packageName); }
std::string xloConfig::GetApplicationVersion() const { return Get(m_applicationVersion); }
std::string xloConfig::GetSandbox() const { return Get(m_sandbox); }
std::string xloConfig::GetRequestHost() const { return Get(m_requestHost); }
std::string xloConfig::GetRequestPort() const { return Get(m_requestPort); }
std::string xloConfig::GetUrlVersionPrefix() const { return Get(m_urlVersionPrefix); }
std::string xloConfig::GetProtocol() const { return Get(m_protocol); }
std::string xloConfig::GetSdkVersion() const { return Get(m_sdkVersion); }
std::string xloConfig::GetPublicKeyPem() const { return Get(m_publicKeyPem); }
std::string xloConfig::GetPrivateKeyPem() const { return Get(m_privateKeyPem); }
std::string xloConfig::GetTripId() const { return Get(m_tripId); }
std::string xloConfig::GetClientType() const { return Get(m_clientType); }
std::string xloConfig::GetAnalyticsHost() const { return Get(m_analyticsHost); }
std::string xloConfig::GetAnalyticsPort() const { return Get(m_analyticsPort); }
std::string xloConfig::GetAnalyticsPath() const { return Get(m_analyticsPath); }
std::string xloConfig::GetOriginalId() const { return Get(m_originalId); }
std::string xloConfig::GetDistinctId() const { return Get(m_distinctId); }

Json::Value xloConfig::GetSuperProperties() const
{
    CLockHold hold(m_lock);
    return m_superProperties;
}

std::string xloConfig::GetUserAgent()
{
    // call_once builds the string on the first call only; the lock guards the fields it reads.
    std::call_once(m_userAgentOnce, [this] {
        CLockHold hold(m_lock);
        m_userAgent = "Drunel/" + m_sdkVersion + " (" + m_system.GetOsName() + " " + m_system.GetOsVersion() + ") " +
                      m_packageName + "/" + m_applicationVersion;
    });
    return m_userAgent;
}

}  // namespace xlo
