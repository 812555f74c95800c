/*
 * Builds the storage path of a crash archive from an application id, a local date, a mid and a
 * timestamp, and the console download address that points at that archive.
 */
#include "CrashReportText.h"

#include <ctime>

#include "VelmoraUrlEncode.h"

namespace quillon {

tagLocalDate TodayLocal()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0, so 5 March 2026 comes back as {2026, 3,
    // 5}.
    return tagLocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string CrashArchivePath(const std::string& applicationId, const tagLocalDate& date, const std::string& mid,
                             const std::string& timeStamp)
{
    const std::string day = std::to_string(date.year) + std::to_string(date.month) + std::to_string(date.day);
    return "/local/mntdir/sdk/" + applicationId + "/" + day + "/" + mid + "/" + timeStamp + ".zip";
}

std::string CrashConsoleAddress(const std::string& host, const std::string& applicationId,
                                const std::string& archivePath)
{
    if (host.empty()) return std::string();
    // The whole path goes in as one query value, so only it is URL-encoded.
    return "http://" + host + "/utils/sdk-log/download?app_id=" + applicationId +
           "&path=" + VelmoraBased::velmora_url_encode(archivePath);
}

}  // namespace quillon
