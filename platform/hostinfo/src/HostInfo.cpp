/*
 * Creates the Linux host information over the given roots, and formats MAC addresses as text.
 */
#include <cstdio>

#include "LinuxHostInfo.h"

namespace hostinfo {

std::unique_ptr<IHostInfo> CreateHostInfo(const HostRoots& roots) { return std::make_unique<CLinuxHostInfo>(roots); }

std::string MacAddressText(const MacAddress& address)
{
    // Holds 17 characters and the terminating zero.
    char text[18];
    snprintf(text, sizeof(text), "%02X-%02X-%02X-%02X-%02X-%02X", address[0], address[1], address[2], address[3],
             address[4], address[5]);
    return text;
}

}  // namespace hostinfo
