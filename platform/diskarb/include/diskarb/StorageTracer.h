// Where the bytes of a file system or of an open disk live, as the kernel
// tells it: through partitions, loop devices and mapped or RAID devices down
// to whole disks and disk-image files, with the byte range they take there.
// The same-drive check of a recovery compares the folder it writes to with
// the drive it reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blockio/BlockIo.h"
#include "diskarb/DiskCatalog.h"
#include "diskarb/LoopFileAsk.h"

namespace diskarb {

// A byte range of one storage object: a whole disk by its device number, or
// a file (a disk image) by its file system's device number and its inode.
struct StorageExtent {
    static constexpr uint64_t kToTheEnd = UINT64_MAX;

    uint64_t device = 0;
    uint64_t inode = 0;  // 0 for a whole disk
    uint64_t startBytes = 0;
    uint64_t lengthBytes = kToTheEnd;
};

enum class eStorageKind {
    kTraced,         // the extents say where it lies
    kNoBlockDevice,  // memory, a network share, FUSE without a block device
    kUnknown,        // cannot be traced
};

struct StorageTrace {
    eStorageKind kind = eStorageKind::kUnknown;
    std::vector<StorageExtent> extents;
};

// Whether both are traced and an extent of one overlaps an extent of the other.
bool SharesStorage(const StorageTrace& a, const StorageTrace& b);

// The path, or when it does not exist yet its nearest existing parent, opened
// without reading (O_PATH): what lies there is then asked of the descriptor,
// never of the name again. -1 when nothing opens; the caller closes it.
int OpenNearestExisting(std::string path);

// Reads the mount table and sysfs below the catalog's roots; tests point
// them at a tree of their own. The listed disk images are no part of it (an
// open node is traced through its descriptor), so the machine's roots are
// taken without opening them. A loop device's file is what the device tells
// (by default its node below the roots is asked); one it does not tell
// cannot be traced.
class CStorageTracer {
public:
    explicit CStorageTracer(CatalogRoots roots = CatalogRoots(), LoopFileAsk askLoopFile = LoopFileAsk());

    // Where writes into the open folder land: the file system holding it
    // (its device number from the descriptor, matched with the mounts by
    // number) and, when that lies in a file (a loop device, FUSE over an
    // image), the file and the file system holding the file.
    StorageTrace OfFolder(int fd) const;
    // The same for the folder of a path (or its nearest existing parent), opened once.
    StorageTrace OfPath(const std::string& path) const;
    // The same for the file system of device number `device` (st_dev).
    StorageTrace OfFileSystem(uint64_t device) const;

    // What reading bytes [startBytes, startBytes + lengthBytes) of an open
    // disk, partition or image file reads: the file itself, or the whole
    // disks below the device. Where an image file lies is no part of it:
    // writing beside the image leaves the image as it is.
    StorageTrace OfOpenNode(int fd, uint64_t startBytes, uint64_t lengthBytes) const;
    StorageTrace OfBlockDevice(uint64_t device, uint64_t startBytes, uint64_t lengthBytes) const;

private:
    // Each adds the extents below one object; false when a step cannot be traced.
    bool AddBlockDevice(uint64_t device, uint64_t startBytes, uint64_t lengthBytes, bool withHosts, int depth,
                        std::vector<StorageExtent>& out) const;
    bool AddFile(const blockio::NodeIdentity& file, uint64_t startBytes, uint64_t lengthBytes, bool withHosts,
                 int depth, std::vector<StorageExtent>& out) const;
    StorageTrace TraceFileSystem(uint64_t device, int depth) const;

    CatalogRoots m_roots;
    LoopFileAsk m_askLoopFile;
};

}  // namespace diskarb
