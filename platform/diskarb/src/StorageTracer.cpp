#include "diskarb/StorageTracer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "MountTable.h"
#include "SysfsTree.h"
#include "diskarb/AnswerBound.h"
#include "diskarb/BoundedStat.h"

namespace diskarb {
namespace {

// Partitions, loop devices, mapped devices and the files behind loops rarely
// stack more than a few levels; a bound keeps a looped tree from running away.
constexpr int kMaxDepth = 16;
// Devices over many devices (RAID) multiply; no real stack comes near this.
constexpr size_t kMaxExtents = 4096;

uint64_t EndOf(const StorageExtent& e)
{
    return e.lengthBytes > StorageExtent::kToTheEnd - e.startBytes ? StorageExtent::kToTheEnd
                                                                   : e.startBytes + e.lengthBytes;
}

bool Overlap(const StorageExtent& a, const StorageExtent& b)
{
    return a.device == b.device && a.inode == b.inode && a.startBytes < EndOf(b) && b.startBytes < EndOf(a);
}

uint64_t Add(uint64_t a, uint64_t b) { return b > StorageExtent::kToTheEnd - a ? StorageExtent::kToTheEnd : a + b; }

SysDevNumber Split(uint64_t device)
{
    return SysDevNumber{major(static_cast<dev_t>(device)), minor(static_cast<dev_t>(device))};
}

uint64_t Join(SysDevNumber number) { return static_cast<uint64_t>(makedev(number.major, number.minor)); }

StorageTrace Traced(std::vector<StorageExtent> extents)
{
    return StorageTrace{eStorageKind::kTraced, std::move(extents)};
}

}  // namespace

bool SharesStorage(const StorageTrace& a, const StorageTrace& b)
{
    if (a.kind != eStorageKind::kTraced || b.kind != eStorageKind::kTraced) return false;
    for (const StorageExtent& x : a.extents)
        for (const StorageExtent& y : b.extents)
            if (Overlap(x, y)) return true;
    return false;
}

CStorageTracer::CStorageTracer(CatalogRoots roots) : m_roots(std::move(roots)) {}

int OpenNearestExisting(std::string path)
{
    while (!path.empty()) {
        const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        if (fd >= 0) return fd;
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path == "/") return -1;
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return -1;
}

StorageTrace CStorageTracer::OfFolder(int fd) const
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return StorageTrace{};
    return OfFileSystem(static_cast<uint64_t>(st.st_dev));
}

StorageTrace CStorageTracer::OfPath(const std::string& path) const
{
    const int fd = OpenNearestExisting(path);
    const StorageTrace trace = OfFolder(fd);
    if (fd >= 0) ::close(fd);
    return trace;
}

StorageTrace CStorageTracer::OfFileSystem(uint64_t device) const { return TraceFileSystem(device, 0); }

StorageTrace CStorageTracer::TraceFileSystem(uint64_t device, int depth) const
{
    std::vector<StorageExtent> extents;
    if (ReadBlockDevice(m_roots.sysfs, Split(device))) {
        if (!AddBlockDevice(device, 0, StorageExtent::kToTheEnd, true, depth, extents)) return StorageTrace{};
        return Traced(std::move(extents));
    }
    // No block device of its own (btrfs, FUSE and network file systems report
    // a number of their own): the mount's source may name what lies below.
    const std::vector<MountEntry> mounts = ReadMountTable(m_roots.mountInfo);
    const SysDevNumber number = Split(device);
    const MountEntry* mount = MountOfFileSystem(mounts, number.major, number.minor);
    if (mount == nullptr) return StorageTrace{};
    const std::string& source = mount->source;
    struct stat st {};
    const bool exists = !source.empty() && source[0] == '/' && ::stat(source.c_str(), &st) == 0;
    if (exists && S_ISBLK(st.st_mode)) {
        if (!AddBlockDevice(static_cast<uint64_t>(st.st_rdev), 0, StorageExtent::kToTheEnd, true, depth, extents))
            return StorageTrace{};
        return Traced(std::move(extents));
    }
    if (exists && S_ISREG(st.st_mode)) {
        if (!AddFile(source, 0, StorageExtent::kToTheEnd, true, depth, extents)) return StorageTrace{};
        return Traced(std::move(extents));
    }
    if (source.rfind("/dev/", 0) == 0) {
        // A device node this process cannot see: sysfs still knows it by name.
        const std::optional<SysDevNumber> named = DevNumberOfName(m_roots.sysfs, source.substr(source.rfind('/') + 1));
        if (!named || !AddBlockDevice(Join(*named), 0, StorageExtent::kToTheEnd, true, depth, extents))
            return StorageTrace{};
        return Traced(std::move(extents));
    }
    // tmpfs, a network share, FUSE that is not fuseblk: nothing of a disk is written.
    return StorageTrace{eStorageKind::kNoBlockDevice, {}};
}

StorageTrace CStorageTracer::OfOpenNode(int fd, uint64_t startBytes, uint64_t lengthBytes) const
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return StorageTrace{};
    if (S_ISBLK(st.st_mode)) return OfBlockDevice(static_cast<uint64_t>(st.st_rdev), startBytes, lengthBytes);
    if (!S_ISREG(st.st_mode)) return StorageTrace{};
    return Traced(
        {StorageExtent{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), startBytes, lengthBytes}});
}

StorageTrace CStorageTracer::OfBlockDevice(uint64_t device, uint64_t startBytes, uint64_t lengthBytes) const
{
    std::vector<StorageExtent> extents;
    if (!AddBlockDevice(device, startBytes, lengthBytes, false, 0, extents)) return StorageTrace{};
    return Traced(std::move(extents));
}

bool CStorageTracer::AddBlockDevice(uint64_t device, uint64_t startBytes, uint64_t lengthBytes, bool withHosts,
                                    int depth, std::vector<StorageExtent>& out) const
{
    if (depth > kMaxDepth || out.size() >= kMaxExtents) return false;
    std::optional<SysBlockDevice> node = ReadBlockDevice(m_roots.sysfs, Split(device));
    if (!node) return false;
    if (node->isPartition) {
        // Bytes of a partition are bytes of its disk from the partition's start on.
        startBytes = Add(startBytes, node->partitionStartBytes);
        device = Join(node->disk);
        node = ReadBlockDevice(m_roots.sysfs, node->disk);
        if (!node || node->isPartition) return false;
    }
    if (!node->lowerDevices.empty()) {
        // Where a mapped or RAID device puts a byte is its own affair: all of
        // each device below counts.
        for (const SysDevNumber& lower : node->lowerDevices)
            if (!AddBlockDevice(Join(lower), 0, StorageExtent::kToTheEnd, withHosts, depth + 1, out)) return false;
        return true;
    }
    out.push_back(StorageExtent{device, 0, startBytes, lengthBytes});
    if (!node->isLoop) return true;
    if (node->backingFile.empty()) return false;
    return AddFile(node->backingFile, Add(startBytes, node->loopOffsetBytes), lengthBytes, withHosts, depth + 1, out);
}

bool CStorageTracer::AddFile(const std::string& path, uint64_t startBytes, uint64_t lengthBytes, bool withHosts,
                             int depth, std::vector<StorageExtent>& out) const
{
    if (depth > kMaxDepth) return false;
    // A loop device's file may lie on a mount that hangs: looked at within a
    // bound, and one that does not answer is traced to nothing.
    int error = 0;
    const std::optional<struct stat> looked = StatWithin(path, AnswerBound(), &error);
    if (!looked && error == EACCES && withHosts) return AddHostOfUnseenFile(path, depth, out);
    if (!looked || !S_ISREG(looked->st_mode)) return false;
    const struct stat& st = *looked;
    out.push_back(
        StorageExtent{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), startBytes, lengthBytes});
    if (!withHosts) return true;
    // Writing into the file writes into the file system that holds it.
    const StorageTrace host = TraceFileSystem(static_cast<uint64_t>(st.st_dev), depth + 1);
    if (host.kind == eStorageKind::kUnknown) return false;
    out.insert(out.end(), host.extents.begin(), host.extents.end());
    return true;
}

bool CStorageTracer::AddHostOfUnseenFile(const std::string& path, int depth, std::vector<StorageExtent>& out) const
{
    const std::vector<MountEntry> mounts = ReadMountTable(m_roots.mountInfo);
    const MountEntry* mount = MountOfPath(mounts, path);
    if (mount == nullptr) return false;
    const StorageTrace host = TraceFileSystem(Join(SysDevNumber{mount->major, mount->minor}), depth + 1);
    if (host.kind == eStorageKind::kUnknown) return false;
    out.insert(out.end(), host.extents.begin(), host.extents.end());
    return true;
}

}  // namespace diskarb
