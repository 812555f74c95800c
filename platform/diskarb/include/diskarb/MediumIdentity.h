// What tells one medium from the next at the same node. A device number is
// handed on to whatever is attached there next (a stick pulled and another
// plugged in, a loop device detached and attached to another image), so a
// block device is known by what changes with its medium as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "blockio/BlockIo.h"
#include "diskarb/LoopFileAsk.h"

namespace diskarb {

// What sysfs tells of a block device that changes with its medium.
struct tagBlockMedium {
    uint64_t diskSequence = 0;  // renewed at every attach
    uint64_t sizeBytes = 0;
    std::optional<uint64_t> partitionStartBytes;  // a partition's only
    bool isLoop = false;
    // A loop device's file, by the numbers the device reports, so the same
    // while the device reads it, renamed, removed or with a link put at its
    // name; nothing when the device did not tell it.
    std::optional<blockio::NodeIdentity> backingFile;
};

// The identity of what an open descriptor reads, as the text the engine keeps
// and compares. An image file: its file ("DEVICE:INODE"). A block device: its
// device number, then its medium as sysfs under sysRoot (the machine's own
// unless a test gives its tree) tells it, a loop device's file as the
// descriptor's device tells it. Nothing when the descriptor cannot be looked
// at in time (an image on a mount whose daemon stopped), or is of a loop
// device that does not tell its file in time.
std::optional<std::string> MediumIdentity(int fd, const std::string& sysRoot = "/sys");

// The medium of the block device major:minor as sysfs under sysRoot tells
// it, a loop device's file as askLoopFile tells it (by default, its node
// asked); nothing when sysfs has no such device.
std::optional<tagBlockMedium> BlockMedium(const std::string& sysRoot, uint32_t major, uint32_t minor,
                                          const LoopFileAsk& askLoopFile = LoopFileAsk());

// The identity text MediumIdentity gives a descriptor of the block device
// major:minor, told without reading it (a loop device's node is opened only
// to ask it for its file); nothing when sysfs has no such device or a loop
// device does not tell its file.
std::optional<std::string> BlockDeviceIdentity(const std::string& sysRoot, uint32_t major, uint32_t minor,
                                               const LoopFileAsk& askLoopFile = LoopFileAsk());

}  // namespace diskarb
