// The file a loop device reads its bytes from, as sysfs tells it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace blockio {

struct BackingFile {
    std::string path;     // as the kernel names it; it may lead elsewhere by now
    uint64_t offset = 0;  // the byte of the file where the node's first byte lies
};

// For a loop device, or a partition of one, by its device number (st_rdev),
// below the sysfs root given ("/sys" on the machine). Nothing for any other
// device, a detached loop device, or numbers sysfs writes out of bounds.
std::optional<BackingFile> LoopBackingOf(const std::string& sysRoot, uint64_t device);

}  // namespace blockio
