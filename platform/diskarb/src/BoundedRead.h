// A read of a disk that may never come back: a device that hangs (a stopped
// bridge, a loop device over a file whose file-system daemon stopped) neither
// answers nor fails, and a listing that waited for it would never end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "blockio/BlockIo.h"

namespace diskarb {

// A read into the buffer given to it, of the length given.
using BlockRead = std::function<blockio::ReadResult(void* buffer, size_t length)>;

// A node: the device and inode of a file, or a block device's number.
using NodeKey = std::pair<dev_t, ino_t>;

// Runs the read on a thread of its own, into a buffer of that thread's, and
// waits for it at most `within`: its result copied into buffer, or nothing
// when it did not come back in time. A read that comes back later writes
// nothing of the caller's. While a read of the node has run longer than
// `within`, the node hangs: a later read of it is not tried and answers
// nothing at once, rather than waiting again.
std::optional<blockio::ReadResult> ReadNodeWithin(const NodeKey& node, BlockRead read, void* buffer, size_t length,
                                                  std::chrono::milliseconds within);

// Opens the block device `path`, numbered `device`, as blockio::OpenForReading
// does, waited for as a read of it: its open waits in the kernel while
// another program's last close of it waits for a read of it that hangs.
// Nothing when it did not come back in time, or while an earlier open of the
// device hangs; a descriptor it opens later is closed by its thread.
std::optional<blockio::OpenedNode> OpenNodeWithin(const std::string& path, dev_t device, unsigned acceptedKinds,
                                                  std::chrono::milliseconds within);

}  // namespace diskarb
