// What tells one medium from the next at the same node. A device number is
// handed on to whatever is attached there next (a stick pulled and another
// plugged in, a loop device detached and attached to another image), so a
// block device is known by what changes with its medium as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "blockio/BlockIo.h"

namespace diskarb {

// What sysfs tells of a block device that changes with its medium.
struct tagBlockMedium {
    uint64_t diskSequence = 0;  // renewed at every attach
    uint64_t sizeBytes = 0;
    std::optional<uint64_t> partitionStartBytes;  // a partition's only
    bool isLoop = false;
    // A loop device's file, by what it is rather than by its name; nothing
    // when it names none (detached, or removed: the kernel marks a removed
    // one "(deleted)").
    std::optional<blockio::NodeIdentity> backingFile;
};

// The identity of what an open descriptor reads, as the text the engine keeps
// and compares. An image file: its file ("DEVICE:INODE"). A block device: its
// device number, then its medium as sysfs under sysRoot (the machine's own
// unless a test gives its tree) tells it. Nothing when the descriptor cannot
// be looked at.
std::optional<std::string> MediumIdentity(int fd, const std::string& sysRoot = "/sys");

// The medium of the block device major:minor as sysfs under sysRoot tells
// it; nothing when sysfs has no such device.
std::optional<tagBlockMedium> BlockMedium(const std::string& sysRoot, uint32_t major, uint32_t minor);

// The identity text MediumIdentity gives a descriptor of the block device
// major:minor, told from its node without opening it; nothing when sysfs has
// no such device.
std::optional<std::string> BlockDeviceIdentity(const std::string& sysRoot, uint32_t major, uint32_t minor);

}  // namespace diskarb
