// How the file a loop device reads is known: by the device and inode numbers
// the device itself reports, never by the name sysfs shows. Whoever attached
// the device chose that name (udisks lets a user attach her own files), and
// may have put a link or another file at it since, at the kernel's
// "… (deleted)" name too.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "blockio/BlockIo.h"

namespace diskarb {

// The file of the loop device whose number (st_rdev) is given; nothing when
// the device does not tell it (a node this process may not open, a file
// that does not answer, a device detached).
using LoopFileAsk = std::function<std::optional<blockio::NodeIdentity>(uint64_t device)>;

// The machine's way: the device's node below devRoot, by the kernel name
// sysfs under sysRoot gives its number, opened and asked within a bound.
LoopFileAsk AskLoopDevices(const std::string& sysRoot = "/sys", const std::string& devRoot = "/dev");

}  // namespace diskarb
