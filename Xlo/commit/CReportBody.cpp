/*
 * Build picks the body by record type: installs go to InstallBody, which reads machine details
 * from the system and mid sources, while operate, device and log bodies copy the record's own
 * fields. Counts are turned into decimal text, so every member is a string.
 */
#include "CReportBody.h"

#include <algorithm>

#include "CMidSources.h"
#include "CSystemInfo.h"
#include "XloUtil.h"
#include "xloConfig.h"
#include "xloDevice.h"
#include "xloInstall.h"
#include "xloLog.h"
#include "xloOperate.h"

namespace xlo {

namespace {

// Indexed by the device record's text slots: slot i is written under kDeviceKeys[i].
const char* const kDeviceKeys[xloDevice::kTextCount] = {"udid",    "serial_no",  "name",     "brand",    "account",
                                                        "os_name", "os_version", "capacity", "phone_no", "super_user"};

// Negative counts are clamped to zero before becoming text: -3 gives "0", and 8 gives "8".
std::string Count(int64_t value) { return DecimalText(static_cast<uint64_t>(std::max<int64_t>(value, 0))); }

}  // namespace

Json::Value CReportBody::Build(const xloData& record, const std::string& archiveDigest)
{
    Json::Value body(Json::objectValue);
    switch (record.GetType()) {
    case XLO_CLT_INSTALL: return InstallBody(record);
    case XLO_CLT_OPERATE: {
        const auto& operate = static_cast<const xloOperate&>(record);
        body["page_code"] = operate.GetPageCode();
        body["event_code"] = operate.GetEventCode();
        body["operate_message"] = operate.GetMessage();
        return body;
    }
    case XLO_CLT_DEVICE: {
        const auto& device = static_cast<const xloDevice&>(record);
        for (size_t i = 0; i < xloDevice::kTextCount; ++i) body[kDeviceKeys[i]] = device.GetText(i);
        return body;
    }
    case XLO_CLT_LOG: {
        const auto& log = static_cast<const xloLog&>(record);
        // The level enum is sent as its text, not as a number.
        body["level"] = xloLog::LevelText(log.GetLevel());
        body["category_code"] = log.GetCategoryCode();
        body["log_code"] = log.GetLogCode();
        body["log_data"] = log.GetLogData();
        body["extend_data"] = log.GetExtendData();
        // With no archive there is no files member, so a log without attachments has five members.
        if (!archiveDigest.empty()) body["files"] = "file:" + archiveDigest;
        return body;
    }
    default: return Json::Value();
    }
}

Json::Value CReportBody::InstallBody(const xloData& record)
{
    const auto& install = static_cast<const xloInstall&>(record);
    Json::Value body(Json::objectValue);
    body["mac"] = m_midSources.GetEthernetAddress();
    body["os_name"] = m_system.GetOsName();
    body["os_version"] = m_system.GetOsVersion();
    body["os_number"] = "64";
    body["cpu_model"] = m_system.GetProcessorModel();
    body["cpu_core"] = Count(m_system.GetProcessorCores());
    body["memory"] = Count(m_system.GetMemoryMB());
    body["virtual_memory"] = Count(m_system.GetVirtualMemoryMB());
    body["display_card"] = m_system.GetDisplayChipset();
    body["package_name"] = m_config.GetPackageName();
    // Only an install carries old_version and only a function update carries target_version, both
    // taken from the same version field; an uninstall has neither.
    if (install.GetKind() == xloInstall::Install) body["old_version"] = install.GetVersion();
    if (install.GetKind() == xloInstall::FunctionUpdate) body["target_version"] = install.GetVersion();
    return body;
}

}  // namespace xlo
