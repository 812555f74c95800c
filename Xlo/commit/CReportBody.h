// The JSON body of a report record: one string member per field of its type,
// empty strings for fields never written.
#pragma once

#include <json/json.h>

#include <string>

namespace xlo {

class CMidSources;
class CSystemInfo;
class xloConfig;
class xloData;

class CReportBody {
public:
    CReportBody(xloConfig& config, CSystemInfo& system, CMidSources& midSources)
        : m_config(config), m_system(system), m_midSources(midSources)
    {
    }

    // archiveDigest: the lower-case MD5 text of the function log's
    // attachment archive, "" when there is none. A null value for a type
    // without a report body.
    Json::Value Build(const xloData& record, const std::string& archiveDigest);

private:
    Json::Value InstallBody(const xloData& record);

    xloConfig& m_config;
    CSystemInfo& m_system;
    CMidSources& m_midSources;
};

}  // namespace xlo
