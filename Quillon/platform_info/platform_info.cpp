/*
 * Platform answers for the log server. Timestamps are whole seconds with three zeros appended,
 * GUIDs are random UUIDs from libuuid, the system version is the kernel version read through
 * hostinfo, and name, bitness, language and file version are fixed texts.
 */
#include "platform_info.h"

#include <uuid/uuid.h>

#include <ctime>
#include <memory>

namespace platform_info {

// For example, 1700000000 becomes "1700000000000", so the value looks like milliseconds but its
// last three digits are always zero.
std::string time_stmp_of(long long seconds) { return std::to_string(seconds) + "000"; }

std::string get_time_stmp() { return time_stmp_of(static_cast<long long>(time(nullptr))); }

std::string create_guid()
{
    uuid_t uuid;
    char text[37];
    uuid_generate(uuid);
    uuid_unparse(uuid, text);
    return text;
}

std::string get_system_name() { return "Mac OS X"; }

std::string get_system_version(const hostinfo::IHostInfo& host)
{
    try {
        std::optional<hostinfo::SystemVersion> version = host.KernelVersion();
        if (!version) return std::string();
        return std::to_string(version->major) + "." + std::to_string(version->minor) + "." +
               std::to_string(version->patch);
    } catch (...) {
        return std::string();
    }
}

std::string get_system_version()
{
    // Each call makes a new host object.
    std::unique_ptr<hostinfo::IHostInfo> host = hostinfo::CreateHostInfo();
    return get_system_version(*host);
}

bool is_system_64bit() { return true; }

std::string get_sys_language() { return "Unknown"; }

std::string get_file_version(const std::string&) { return std::string(); }

}  // namespace platform_info
