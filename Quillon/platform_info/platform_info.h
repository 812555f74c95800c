// Platform queries of the log server.
#pragma once

#include <string>

#include "hostinfo/HostInfo.h"

namespace platform_info {

// Now in whole seconds since 1970, followed by "000".
std::string get_time_stmp();
// seconds followed by "000".
std::string time_stmp_of(long long seconds);
// A new random UUID in its 36-character text form.
std::string create_guid();
// The servers tell clients apart by this text.
std::string get_system_name();
// "major.minor.patch" of the running system; "" when it cannot be read.
std::string get_system_version();
std::string get_system_version(const hostinfo::IHostInfo& host);
bool is_system_64bit();
std::string get_sys_language();
// Always "": files carry no version resource here.
std::string get_file_version(const std::string& path);

}  // namespace platform_info
