// Read-only access to block devices and disk-image files. The engine and the
// disk catalog reach open(), pread() and the device ioctls only through here.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace blockio {

enum class eNodeKind { File, BlockDevice, Folder, Other };

// Kinds an open accepts, or-ed together.
enum : unsigned {
    kAcceptFile = 1u << 0,
    kAcceptBlockDevice = 1u << 1,
    kAcceptFolder = 1u << 2,
};

struct OpenedNode {
    int fd = -1;    // -1 when the open failed or the kind was refused
    int error = 0;  // errno of a failed open; 0 when the kind was refused
    eNodeKind kind = eNodeKind::Other;
};

// Opens read-only (never for writing, never exclusively) and checks the kind
// of what was opened, not of what the path named a moment before: a pipe put
// in an image's place must not hold the open until a writer comes. The
// descriptor is blocking again when returned.
OpenedNode OpenForReading(const std::string& path, unsigned acceptedKinds);

struct ReadResult {
    size_t bytes = 0;  // served before the end or the failure
    int error = 0;     // errno of the read that stopped it; 0 at the end of the device
};

// Reads until length bytes are served, the device ends or a read fails.
ReadResult ReadFully(int fd, void* buffer, size_t length, uint64_t offset);

// Reads what the device itself holds now, past every cache: through a fresh
// descriptor of the same node opened with O_DIRECT, or, where its file
// system refuses that, a fresh one after the range's cached pages were
// dropped. A device that stopped answering fails here even where what was
// read of it before is still cached. A loop device (or a partition of one)
// answers only where its file, read the same way, answers too: one attached
// without direct I/O reads its file through the file's cache.
ReadResult ReadPastCaches(int fd, void* buffer, size_t length, uint64_t offset);

// Bytes of an open block device (asked of the device) or regular file;
// nothing for other kinds or when the device does not answer.
std::optional<uint64_t> DeviceSize(int fd);

// The path an open descriptor was opened by ("/dev/loop7", an image file),
// for telling the user which node is meant; empty when it cannot be told.
std::string NodePath(int fd);

// Whether an open block device has lost its medium (its size reads 0, or
// cannot be read): false for a file or a device that still has one.
bool HasLostMedium(int fd);

// What an open descriptor is: a block device by its device number, which
// stays with the disk however the disks are numbered; anything else by its
// file system's device and its inode.
struct NodeIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;  // 0 for a block device
    bool operator==(const NodeIdentity& o) const { return device == o.device && inode == o.inode; }
    bool operator!=(const NodeIdentity& o) const { return !(*this == o); }
};
std::optional<NodeIdentity> IdentityOf(int fd);

// What the medium an open descriptor reads is known by, alike for every
// reader of it: a block device's disk by the number the kernel gives its
// attach (its slices share it, a medium put in its place gets a new one),
// an image file by its device and inode; nothing when it cannot be told.
std::optional<std::string> MediumKeyOf(int fd);

// DeviceSize, IdentityOf and MediumKeyOf of a descriptor whose status was
// already looked at: a file on a mount whose daemon stopped may hold every
// further look, so the caller looks once, within a bound of its own.
std::optional<uint64_t> DeviceSize(int fd, const struct stat& status);
NodeIdentity IdentityOf(const struct stat& status);
std::optional<std::string> MediumKeyOf(int fd, const struct stat& status);

}  // namespace blockio
