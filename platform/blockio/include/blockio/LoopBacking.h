// The file a loop device reads its bytes from, as sysfs tells it, and the
// device's own record of which file that is. Whoever attached the device
// chose the path (udisks lets a user attach her own files), and may have put
// a link or another file at it since: as root, the file is reached by that
// path only when it is still the very file the device reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "blockio/BlockIo.h"

namespace blockio {

struct BackingFile {
    std::string path;     // as the kernel names it; it may lead elsewhere by now
    uint64_t offset = 0;  // the byte of the file where the node's first byte lies
};

// For a loop device, or a partition of one, by its device number (st_rdev),
// below the sysfs root given ("/sys" on the machine). Nothing for any other
// device, a detached loop device, or numbers sysfs writes out of bounds.
std::optional<BackingFile> LoopBackingOf(const std::string& sysRoot, uint64_t device);

// The device and inode of the file the loop device open as deviceFd (or a
// partition of it) reads, as the kernel tells them from the file it holds
// open (LOOP_GET_STATUS64), whatever its name leads to now; nothing, errno
// set, for another descriptor, a detached device or a file that does not
// answer.
std::optional<NodeIdentity> LoopFileOf(int deviceFd);

// How long the device is given to tell its file: the kernel looks at the
// file to answer, and one on a mount whose daemon stopped never answers.
inline constexpr std::chrono::milliseconds kLoopFileWithin{2000};

// LoopFileOf on a thread of its own, waited `within` at most; nothing when
// the device did not tell in time. While an ask of the same device has hung
// that long, a later one answers nothing at once.
std::optional<NodeIdentity> LoopFileWithin(int deviceFd, std::chrono::milliseconds within = kLoopFileWithin);

// The same of the loop device whose number is `device`, opened by its node
// (read-only, only to ask it): nothing when the node cannot be opened (a
// user's rights), is not that device, or does not tell in time.
std::optional<NodeIdentity> LoopFileAtNode(const std::string& node, uint64_t device,
                                           std::chrono::milliseconds within = kLoopFileWithin);

// A descriptor (O_PATH: nothing is opened for reading, no device is woken)
// of what the path names now, a link at its last name not followed, kept
// only when it is the file given (LoopFileOf); -1 with errno otherwise:
// the look's own, or ESTALE when the path leads to anything else.
int LookAtLoopFile(const std::string& path, const NodeIdentity& file);

}  // namespace blockio
