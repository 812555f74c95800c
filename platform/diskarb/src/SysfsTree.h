// The block devices the kernel shows under <sysfs>/block, read as plain files
// so that tests can hand in a tree of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace diskarb {

struct SysPartition {
    std::string name;  // "sdb1", "nvme0n1p2"
    uint32_t number = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
};

struct SysDisk {
    std::string name;        // "sdb"
    std::string dir;         // <sysfs>/block/sdb
    std::string devicePath;  // the directory with links resolved; shows the bus ("/usb1/")
    uint32_t major = 0;
    uint32_t minor = 0;
    uint64_t sizeBytes = 0;
    uint32_t logicalBlockBytes = 512;
    bool removable = false;
    bool readOnly = false;
    std::string backingFile;  // loop devices only
    std::vector<SysPartition> partitions;
};

// Disks the engine may scan: sd*, nvme*n*, vd*, xvd*, mmcblk* and loop
// devices with a backing file; hidden and empty devices left out. Sorted by
// name with digit runs compared as numbers (nvme2n1 before nvme10n1).
std::vector<SysDisk> ListSysDisks(const std::string& sysRoot);

// First line of a sysfs attribute without surrounding blanks; empty when unreadable.
std::string ReadSysAttribute(const std::string& path);

// The kernel name of a whole disk and, for a partition, its number, for a
// device number; follows a device-mapper or RAID device down to its one
// underlying device.
struct SysLocation {
    std::string diskName;
    std::optional<uint32_t> partitionNumber;
};
std::optional<SysLocation> LocateDevNumber(const std::string& sysRoot, uint32_t major, uint32_t minor);

// A device number as sysfs writes it, "MAJ:MIN".
struct SysDevNumber {
    uint32_t major = 0;
    uint32_t minor = 0;
};

// One block device as <sysfs>/dev/block/MAJ:MIN shows it.
struct SysBlockDevice {
    std::string name;  // the kernel's ("loop3", "sdb1")
    uint64_t sizeBytes = 0;
    // The kernel's sequence number of the disk (a partition's: its disk's),
    // renewed whenever a medium is attached at the node; 0 when the kernel
    // gives none.
    uint64_t diskSequence = 0;
    // A partition: where it starts on its disk, and the disk.
    bool isPartition = false;
    uint64_t partitionStartBytes = 0;
    SysDevNumber disk;
    // A mapped or RAID device: the devices it lies on.
    std::vector<SysDevNumber> lowerDevices;
    // A loop device: the file it reads, from this byte of the file on.
    bool isLoop = false;
    std::string backingFile;  // empty when detached
    uint64_t loopOffsetBytes = 0;
};
std::optional<SysBlockDevice> ReadBlockDevice(const std::string& sysRoot, SysDevNumber number);

// The number of a block device by its kernel name ("sdb1", "dm-0").
std::optional<SysDevNumber> DevNumberOfName(const std::string& sysRoot, const std::string& name);

bool NaturalLess(const std::string& a, const std::string& b);

// The last component of a path.
std::string BaseName(const std::string& path);

}  // namespace diskarb
