/*
 * Answers the log server's hardware queries. The Ethernet address and the disk serial come from a
 * hostinfo::IHostInfo. The parameterless versions use one host object that is made on first use
 * and kept for the process, and the overloads let a caller pass its own host. Any exception from
 * the host becomes an empty string. The other queries read nothing from the machine and give fixed
 * neutral answers.
 */
#include "hardware_info.h"

#include <cstdio>
#include <memory>

namespace hardware_info {

namespace {

// The code the address reader reports when no interface matched.
constexpr unsigned kNoInterface = 5;

const hostinfo::IHostInfo& MachineHost()
{
    // A function-local static is created once, even when the first calls come from several
    // threads, and it lives until exit.
    static const std::unique_ptr<hostinfo::IHostInfo> host = hostinfo::CreateHostInfo();
    return *host;
}

}  // namespace

std::string get_mac_address(const hostinfo::IHostInfo& host)
{
    try {
        std::optional<hostinfo::MacAddress> address = host.PrimaryEthernetAddress();
        if (address) return hostinfo::MacAddressText(*address);
        printf("GetMACAddress returned 0x%08x\n", kNoInterface);
    } catch (...) {
    }
    return std::string();
}

std::string get_mac_address() { return get_mac_address(MachineHost()); }

std::string get_disk_serialno(const hostinfo::IHostInfo& host)
{
    try {
        return host.InternalDiskSerialNumber();
    } catch (...) {
        return std::string();
    }
}

std::string get_disk_serialno() { return get_disk_serialno(MachineHost()); }

std::string get_disk_serialno_ex() { return get_disk_serialno(); }

int get_memory_info(_MemoryInfo& info)
{
    info = _MemoryInfo();
    return 0;
}

bool get_cpu_info(_CPUInfo&) { return true; }

int get_disk_info(std::vector<_DiskInfo>& disks)
{
    disks.clear();
    return static_cast<int>(disks.size());
}

int get_video_card_info(std::vector<std::string>& cards)
{
    cards.clear();
    return 0;
}

int get_monitor_info(std::vector<_MonitorInfo>& monitors)
{
    monitors.clear();
    return 0;
}

int get_audio_card_info(std::vector<std::string>& cards)
{
    cards.clear();
    return 0;
}

bool check_virtual_machine() { return false; }

}  // namespace hardware_info
