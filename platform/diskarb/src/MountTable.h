// The mounts of this process, from /proc/self/mountinfo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace diskarb {

struct MountEntry {
    uint32_t major = 0;
    uint32_t minor = 0;
    std::string root;        // the mounted directory inside its file system
    std::string mountPoint;
    std::string fsType;
    std::string source;
};

std::vector<MountEntry> ReadMountTable(const std::string& path);

// The mount whose point is the longest leading directory of path (an absolute,
// canonical path); null when none is.
const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, const std::string& path);

// The first mount of the whole file system on the device; null when none.
const MountEntry* MountOfDevice(const std::vector<MountEntry>& mounts, uint32_t major, uint32_t minor);

// The mount of the file system with this device number that holds path, else
// any mount of it; null when it is not mounted here.
const MountEntry* MountOfPath(const std::vector<MountEntry>& mounts, uint32_t major, uint32_t minor,
                              const std::string& path);

// The canonical path of path or, when it does not exist yet, of its nearest
// existing parent; empty when none can be resolved.
std::string NearestExistingRealPath(std::string path);

}  // namespace diskarb
