// The mounts of this process, from /proc/self/mountinfo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace diskarb {

struct MountEntry {
    uint32_t major = 0;
    uint32_t minor = 0;
    std::string root;  // the mounted directory inside its file system
    std::string mountPoint;
    std::string fsType;
    std::string source;
};

std::vector<MountEntry> ReadMountTable(const std::string& path);

// The first mount of the whole file system on the device; null when none.
const MountEntry* MountOfDevice(const std::vector<MountEntry>& mounts, uint32_t major, uint32_t minor);

// A mount of the file system with this device number: of all of it when
// there is one, else of a part of it (a btrfs subvolume, a bind mount); null
// when it is not mounted here.
const MountEntry* MountOfFileSystem(const std::vector<MountEntry>& mounts, uint32_t major, uint32_t minor);

// The mount a full path lies in as it is written, nothing of it looked up:
// the one with the longest mount point that is the path or one of its
// folders, the last mounted where several share it; null when none is.
const MountEntry* MountOfPath(const std::vector<MountEntry>& mounts, const std::string& path);

}  // namespace diskarb
