// What tells one medium from the next at the same node. A device number is
// handed on to whatever is attached there next (a stick pulled and another
// plugged in, a loop device detached and attached to another image), so a
// block device is known by what changes with its medium as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace diskarb {

// The identity of what an open descriptor reads, as text. An image file: its
// file system's device and its inode ("DEVICE:INODE"). A block device: its
// device number, then its disk's sequence number (renewed at every attach),
// its size, a partition's start and a loop device's backing file (device and
// inode), as sysfs under sysRoot (the machine's own unless a test gives its
// tree) tells them. Nothing when the descriptor cannot be looked at.
std::optional<std::string> MediumIdentity(int fd, const std::string& sysRoot = "/sys");

// The part of a block device's identity that sysfs under sysRoot tells, for
// the device number major:minor; nothing when sysfs has no such device.
std::optional<std::string> BlockMediumIdentity(const std::string& sysRoot, uint32_t major, uint32_t minor);

}  // namespace diskarb
