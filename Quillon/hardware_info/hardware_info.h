// Hardware queries of the log server. Only the Ethernet address and the disk
// serial are answered; the other queries are neutral stubs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostinfo/HostInfo.h"

namespace hardware_info {

struct _MemoryInfo {
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
};

struct _CPUInfo {
    std::string name;
    int cores = 0;
};

struct _PartitionInfo {
    std::string name;
    uint64_t sizeBytes = 0;
};

struct _DiskInfo {
    std::string model;
    uint64_t sizeBytes = 0;
    std::vector<_PartitionInfo> partitions;
};

struct _MonitorInfo {
    std::string name;
    int width = 0;
    int height = 0;
};

// "00-1A-2B-3C-4D-5E"; "" (and a line on standard output) without a primary
// Ethernet interface.
std::string get_mac_address();
std::string get_mac_address(const hostinfo::IHostInfo& host);
// The internal disk's serial number, "" when none tells.
std::string get_disk_serialno();
std::string get_disk_serialno(const hostinfo::IHostInfo& host);
std::string get_disk_serialno_ex();

// Clears the record and answers 0.
int get_memory_info(_MemoryInfo& info);
// Leaves the record alone and answers true.
bool get_cpu_info(_CPUInfo& info);
// Each empties its list and answers 0.
int get_disk_info(std::vector<_DiskInfo>& disks);
int get_video_card_info(std::vector<std::string>& cards);
int get_monitor_info(std::vector<_MonitorInfo>& monitors);
int get_audio_card_info(std::vector<std::string>& cards);
bool check_virtual_machine();

}  // namespace hardware_info
