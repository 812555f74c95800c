// The hardware identifiers the machine identifier is made from, each kept
// once read: the Ethernet address and the disk serial after the first
// attempt whatever it gave, the platform serial once it is not empty.
#pragma once

#include <mutex>
#include <string>

#include "hostinfo/HostInfo.h"

namespace xlo {

class CMidSources {
public:
    explicit CMidSources(const hostinfo::IHostInfo& host) : m_host(host) {}
    // Over the machine's own host information, shared by the identifier and
    // the reports.
    static CMidSources& Instance();

    std::string GetPlatformSerial();
    // "00-1A-2B-3C-4D-5E"; "" when the machine has no primary interface.
    std::string GetEthernetAddress();
    std::string GetDiskSerial();

private:
    const hostinfo::IHostInfo& m_host;
    std::mutex m_serialLock;
    std::string m_platformSerial;
    std::once_flag m_ethernetOnce;
    std::string m_ethernetAddress;
    std::once_flag m_diskOnce;
    std::string m_diskSerial;
};

}  // namespace xlo
