#include "diskarb/DiskCatalog.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "BoundedRead.h"
#include "ByteSource.h"
#include "DeviceFacts.h"
#include "ImageEntryReport.h"
#include "MountTable.h"
#include "PartitionTable.h"
#include "SysfsTree.h"
#include "UdevData.h"
#include "VolumeProbe.h"
#include "diskarb/AnswerBound.h"
#include "diskarb/StorageTracer.h"

namespace diskarb {

struct CDiskCatalog::Disk {
    int64_t unit = 0;
    std::string node;                         // device node, or the image's name as listed
    std::shared_ptr<const CDiskImage> image;  // set for an image, read through its one descriptor
    SysDisk sys;                              // for an image: its size, 512-byte sectors, read-only
};

namespace {

constexpr uint32_t kImageSectorBytes = 512;
constexpr size_t kMaxNumberDigits = 9;
// A disk without a partition table may hold one file system over its whole
// length (USB sticks, memory cards, a copy of one partition): that volume is
// the disk's one slice, numbered 0 since tables number theirs from 1.
constexpr uint32_t kWholeVolumeSlice = 0;
constexpr unsigned kDiskKinds = blockio::kAcceptFile | blockio::kAcceptBlockDevice;

struct BsdName {
    int64_t unit = -1;
    std::optional<uint32_t> slice;
};

// Digits without a leading zero (so each disk has one name), at most 9 of them.
bool ParseNumber(const std::string& s, size_t& pos, int64_t& value)
{
    size_t start = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    size_t digits = pos - start;
    if (digits == 0 || digits > kMaxNumberDigits || (digits > 1 && s[start] == '0')) return false;
    value = std::strtoll(s.substr(start, digits).c_str(), nullptr, 10);
    return true;
}

bool ParseBsdName(std::string name, BsdName& out)
{
    if (name.rfind("/dev/", 0) == 0) name = name.substr(5);
    if (name.rfind("disk", 0) != 0) return false;
    size_t pos = 4;
    if (!ParseNumber(name, pos, out.unit)) return false;
    if (pos == name.size()) return true;
    int64_t slice = 0;
    if (name[pos] != 's' || !ParseNumber(name, ++pos, slice) || pos != name.size()) return false;
    out.slice = static_cast<uint32_t>(slice);
    return true;
}

const SysPartition* FindSysPartition(const SysDisk& disk, uint32_t number)
{
    for (const SysPartition& p : disk.partitions)
        if (p.number == number) return &p;
    return nullptr;
}

// A disk's node opened for reading, unless its open does not answer.
std::optional<blockio::OpenedNode> OpenDiskNode(const CDiskCatalog::Disk& disk)
{
    return OpenNodeWithin(disk.node, makedev(disk.sys.major, disk.sys.minor), kDiskKinds, AnswerBound());
}

// Reads one disk's table and volumes once and describes it or its slices.
class CDiskDescriber {
public:
    CDiskDescriber(const CDiskCatalog::Disk& disk, const CatalogRoots& roots)
        : m_disk(disk),
          m_roots(roots),
          m_file(disk.image ? disk.image->Duplicate() : OpenDiskNode(disk)),
          m_source(m_file, 0, disk.sys.sizeBytes),
          m_mounts(ReadMountTable(roots.mountInfo))
    {
        m_facts = disk.image
                      ? ImageFacts(disk.node)
                      : ReadDeviceFacts(disk.sys, ReadUdevProperties(roots.udevData, disk.sys.major, disk.sys.minor));
        m_table = ReadPartitionTable(m_source, disk.sys.logicalBlockBytes);
        if (m_table.entries.empty()) m_wholeVolume = ProbeVolume(m_source);
    }

    // Whether the disk holds one volume without a partition table.
    bool HoldsWholeVolume() const { return m_wholeVolume.has_value(); }

    DiskDescription Whole() const
    {
        DiskDescription d = Common();
        d.bsdName = "disk" + std::to_string(m_disk.unit);
        d.nodePath = m_disk.node;
        d.bsdMajor = m_disk.sys.major;
        d.bsdMinor = m_disk.sys.minor;
        d.mediaSizeBytes = static_cast<int64_t>(m_disk.sys.sizeBytes);
        d.mediaWhole = true;
        d.mediaLeaf = m_table.entries.empty() && !m_wholeVolume;
        d.mediaName = m_facts.model;
        if (m_table.scheme == eTableScheme::Gpt)
            d.mediaContent = "GUID_partition_scheme";
        else if (m_table.scheme == eTableScheme::Mbr && !m_wholeVolume)
            d.mediaContent = "FDisk_partition_scheme";
        // A volume without a table is described, and mounted, as the disk's slice.
        if (!m_wholeVolume) SetMountPoint(d, m_disk.sys.major, m_disk.sys.minor);
        return d;
    }

    std::optional<DiskDescription> Slice(uint32_t number) const
    {
        if (number == kWholeVolumeSlice) return WholeVolumeSlice();
        const PartitionEntry* entry = nullptr;
        for (const PartitionEntry& e : m_table.entries)
            if (e.number == number) entry = &e;
        if (entry == nullptr) return std::nullopt;
        const uint64_t sectorBytes = m_disk.sys.logicalBlockBytes;
        DiskDescription d = Common();
        d.bsdName = "disk" + std::to_string(m_disk.unit) + "s" + std::to_string(number);
        d.partitionNumber = number;
        d.mediaBaseOffsetBytes = static_cast<int64_t>(entry->startSector * sectorBytes);
        d.mediaSizeBytes = static_cast<int64_t>(entry->sectorCount * sectorBytes);
        d.mediaLeaf = true;
        d.mediaContent = PartitionContent(m_table.scheme, *entry);
        d.mediaName = entry->name;
        d.mediaUuid = entry->uniqueGuid;
        CSubByteSource volume(m_source, entry->startSector * sectorBytes, entry->sectorCount * sectorBytes);
        if (std::optional<VolumeInfo> info = ProbeVolume(volume)) SetVolume(d, *info);
        // A slice whose own look was given up is described without its volume.
        d.mediaUnanswered = m_file.GaveUpARead();
        if (const SysPartition* p = FindSysPartition(m_disk.sys, number)) {
            d.nodePath = m_roots.dev + "/" + p->name;
            d.bsdMajor = p->major;
            d.bsdMinor = p->minor;
            SetMountPoint(d, p->major, p->minor);
        }
        return d;
    }

private:
    std::optional<DiskDescription> WholeVolumeSlice() const
    {
        if (!m_wholeVolume) return std::nullopt;
        DiskDescription d = Common();
        d.bsdName = "disk" + std::to_string(m_disk.unit) + "s" + std::to_string(kWholeVolumeSlice);
        d.partitionNumber = kWholeVolumeSlice;
        // No node of its own: the volume is the disk's device.
        d.bsdMajor = m_disk.sys.major;
        d.bsdMinor = m_disk.sys.minor;
        // The volume's own length: a small volume in a large (sparse) image is no larger for it.
        const uint64_t ownBytes = m_wholeVolume->sizeBytes;
        d.mediaSizeBytes =
            static_cast<int64_t>(ownBytes != 0 && ownBytes < m_disk.sys.sizeBytes ? ownBytes : m_disk.sys.sizeBytes);
        d.mediaLeaf = true;
        SetVolume(d, *m_wholeVolume);
        SetMountPoint(d, m_disk.sys.major, m_disk.sys.minor);
        return d;
    }

    DiskDescription Common() const
    {
        DiskDescription d;
        d.bsdUnit = m_disk.unit;
        d.mediaBlockSizeBytes = m_disk.sys.logicalBlockBytes;
        d.mediaWritable = !m_disk.sys.readOnly;
        d.mediaEjectable = m_facts.ejectable;
        d.deviceInternal = m_facts.internal;
        d.deviceProtocol = m_facts.protocol;
        d.deviceVendor = m_facts.vendor;
        d.deviceModel = m_facts.model;
        d.deviceRevision = m_facts.revision;
        d.devicePath = m_disk.image ? m_disk.node : m_disk.sys.devicePath;
        d.deviceGuid = m_table.diskGuid;
        d.mediaUnanswered = m_file.GaveUpARead();
        return d;
    }

    static void SetVolume(DiskDescription& d, const VolumeInfo& info)
    {
        d.volumeMountable = true;
        d.volumeKind = info.kind;
        d.volumeType = info.type;
        d.volumeName = info.label;
        d.volumeUuid = info.uuid;
    }

    void SetMountPoint(DiskDescription& d, uint32_t major, uint32_t minor) const
    {
        if (m_disk.image) return;
        const MountEntry* mount = MountOfDevice(m_mounts, major, minor);
        if (mount == nullptr) return;
        d.volumePath = mount->mountPoint;
        if (d.volumeKind.empty()) d.volumeKind = mount->fsType;
    }

    const CDiskCatalog::Disk& m_disk;
    const CatalogRoots& m_roots;
    CFileByteSource m_file;
    CSubByteSource m_source;
    std::vector<MountEntry> m_mounts;
    DeviceFacts m_facts;
    PartitionTable m_table;
    std::optional<VolumeInfo> m_wholeVolume;
};

// Why a listed image cannot be offered; empty when it can.
std::string ImageRefusal(const CDiskImage& image, uint64_t sizeBytes)
{
    if (!image.IsOpen()) return image.Refusal();
    if (sizeBytes == 0) return "empty file";
    return "";
}

std::vector<std::string> ListedNames(const std::string& list)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        if (colon == std::string::npos) colon = list.size();
        if (colon > start) names.push_back(list.substr(start, colon - start));
        start = colon + 1;
    }
    return names;
}

// The images of TOLVAREC_DISK_IMAGES, opened for this snapshot alone: a
// listing measures them as they are now, and one removed since the last
// listing is not offered again.
DiskImages ListedImages()
{
    const char* list = std::getenv("TOLVAREC_DISK_IMAGES");
    return OpenDiskImages(ListedNames(list != nullptr ? list : ""));
}

}  // namespace

CatalogRoots CatalogRoots::System()
{
    CatalogRoots roots;
    roots.images = ListedImages();
    return roots;
}

CDiskCatalog::CDiskCatalog(CatalogRoots roots) : m_roots(std::move(roots))
{
    auto disks = std::make_shared<std::vector<Disk>>();
    // Loop devices come and go with installed packages: numbered after the
    // machine's own disks, they never shift those.
    std::vector<SysDisk> sysDisks = ListSysDisks(m_roots.sysfs);
    std::stable_partition(sysDisks.begin(), sysDisks.end(), [](const SysDisk& d) { return d.backingFile.empty(); });
    for (SysDisk& sys : sysDisks) {
        Disk disk;
        disk.unit = static_cast<int64_t>(disks->size());
        disk.node = m_roots.dev + "/" + sys.name;
        disk.sys = std::move(sys);
        disks->push_back(std::move(disk));
    }
    for (const std::shared_ptr<const CDiskImage>& image : m_roots.images) {
        if (!image) continue;
        const uint64_t sizeBytes = image->SizeBytes();
        const std::string refusal = ImageRefusal(*image, sizeBytes);
        if (!refusal.empty()) {
            // A listed image that cannot be offered is named, not silently dropped.
            ReportUnusableImage(image->Name(), refusal);
            continue;
        }
        Disk disk;
        disk.unit = static_cast<int64_t>(disks->size());
        disk.node = image->Name();
        disk.image = image;
        disk.sys.sizeBytes = sizeBytes;
        disk.sys.logicalBlockBytes = kImageSectorBytes;
        disk.sys.readOnly = true;
        disks->push_back(std::move(disk));
    }
    m_disks = std::move(disks);
}

const CDiskCatalog::Disk* CDiskCatalog::FindDisk(int64_t unit) const
{
    if (unit < 0 || static_cast<uint64_t>(unit) >= m_disks->size()) return nullptr;
    return &(*m_disks)[static_cast<size_t>(unit)];
}

std::vector<std::string> CDiskCatalog::ListWholeDisks() const
{
    std::vector<std::string> names;
    for (const Disk& disk : *m_disks) names.push_back("disk" + std::to_string(disk.unit));
    return names;
}

std::optional<DiskDescription> CDiskCatalog::Describe(const std::string& bsdName) const
{
    BsdName name;
    if (!ParseBsdName(bsdName, name)) return std::nullopt;
    const Disk* disk = FindDisk(name.unit);
    if (disk == nullptr) return std::nullopt;
    CDiskDescriber describer(*disk, m_roots);
    if (name.slice) return describer.Slice(*name.slice);
    return describer.Whole();
}

std::vector<DiskDescription> CDiskCatalog::DescribeSlices(const std::string& bsdName, uint32_t sliceLimit) const
{
    std::vector<DiskDescription> slices;
    BsdName name;
    if (!ParseBsdName(bsdName, name) || name.slice) return slices;
    const Disk* disk = FindDisk(name.unit);
    if (disk == nullptr) return slices;
    CDiskDescriber describer(*disk, m_roots);
    for (uint32_t number = 0; number < sliceLimit; ++number)
        if (std::optional<DiskDescription> slice = describer.Slice(number)) slices.push_back(std::move(*slice));
    return slices;
}

std::optional<DiskDescription> CDiskCatalog::DescribeVolumeOfPath(const std::string& path) const
{
    const int fd = OpenNearestExisting(path);
    std::optional<DiskDescription> d = DescribeVolumeOfFolder(fd);
    if (fd >= 0) ::close(fd);
    return d;
}

std::optional<DiskDescription> CDiskCatalog::DescribeVolumeOfFolder(int fd) const
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    std::vector<MountEntry> mounts = ReadMountTable(m_roots.mountInfo);
    const MountEntry* mount = MountOfFileSystem(mounts, major(st.st_dev), minor(st.st_dev));
    std::optional<SysLocation> at = LocateDevNumber(m_roots.sysfs, major(st.st_dev), minor(st.st_dev));
    // File systems such as btrfs report a device number of their own; the
    // mount's source names the block device.
    struct stat source {};
    if (!at && mount != nullptr && ::stat(mount->source.c_str(), &source) == 0 && S_ISBLK(source.st_mode))
        at = LocateDevNumber(m_roots.sysfs, major(source.st_rdev), minor(source.st_rdev));
    if (!at) return std::nullopt;

    const Disk* disk = nullptr;
    for (const Disk& d : *m_disks)
        if (!d.image && d.sys.name == at->diskName) disk = &d;
    if (disk == nullptr) return std::nullopt;
    CDiskDescriber describer(*disk, m_roots);
    std::optional<DiskDescription> d;
    if (at->partitionNumber) d = describer.Slice(*at->partitionNumber);
    if (!d && describer.HoldsWholeVolume()) d = describer.Slice(kWholeVolumeSlice);
    if (!d) d = describer.Whole();
    if (mount != nullptr) {
        d->volumePath = mount->mountPoint;
        if (d->volumeKind.empty()) d->volumeKind = mount->fsType;
    }
    return d;
}

std::string CDiskCatalog::NodeOf(const std::string& bsdName) const
{
    BsdName name;
    if (!ParseBsdName(bsdName, name)) return std::string();
    const Disk* disk = FindDisk(name.unit);
    if (disk == nullptr) return std::string();
    if (!name.slice) return disk->node;
    const SysPartition* p = FindSysPartition(disk->sys, *name.slice);
    return p == nullptr ? std::string() : m_roots.dev + "/" + p->name;
}

blockio::OpenedNode CDiskCatalog::OpenForReading(const std::string& bsdName, unsigned acceptedKinds) const
{
    // Opened on the caller's thread: a scan's start that waits here is left
    // at the no-answer bound, and the disk told as one that does not answer.
    return Open(bsdName, acceptedKinds, std::nullopt);
}

blockio::OpenedNode CDiskCatalog::OpenForListing(const std::string& bsdName, unsigned acceptedKinds) const
{
    // Longer than a read: a disk just attached is scanned for partitions
    // under its open lock, which takes seconds on a busy machine; only an
    // open that waits in the kernel for good is left.
    constexpr int kOpenBoundReads = 5;
    return Open(bsdName, acceptedKinds, AnswerBound() * kOpenBoundReads);
}

blockio::OpenedNode CDiskCatalog::Open(const std::string& bsdName, unsigned acceptedKinds,
                                       std::optional<std::chrono::milliseconds> within) const
{
    BsdName name;
    if (!ParseBsdName(bsdName, name)) return blockio::OpenedNode{-1, ENOENT};
    const Disk* disk = FindDisk(name.unit);
    if (disk == nullptr || (disk->image && name.slice)) return blockio::OpenedNode{-1, ENOENT};
    if (disk->image) {
        if ((acceptedKinds & blockio::kAcceptFile) == 0) return blockio::OpenedNode{-1, 0, blockio::eNodeKind::File};
        return disk->image->Duplicate();
    }
    const std::string node = NodeOf(bsdName);
    if (node.empty()) return blockio::OpenedNode{-1, ENOENT};
    if (!within) return blockio::OpenForReading(node, acceptedKinds);
    const SysPartition* slice = name.slice ? FindSysPartition(disk->sys, *name.slice) : nullptr;
    const dev_t number = slice ? makedev(slice->major, slice->minor) : makedev(disk->sys.major, disk->sys.minor);
    return OpenNodeWithin(node, number, acceptedKinds, *within).value_or(blockio::OpenedNode{-1, ETIMEDOUT});
}

namespace {

std::mutex g_machineSourceLock;
DiskCatalogSource g_machineSource;

}  // namespace

DiskCatalogSource MachineDiskCatalogs()
{
    // Each snapshot asks again, so a part made earlier sees the source put in place later.
    return []() -> std::shared_ptr<const IDiskCatalog> {
        DiskCatalogSource replaced;
        {
            std::lock_guard<std::mutex> hold(g_machineSourceLock);
            replaced = g_machineSource;
        }
        if (replaced) return replaced();
        return std::make_shared<const CDiskCatalog>();
    };
}

void SetMachineDiskCatalogs(DiskCatalogSource source)
{
    std::lock_guard<std::mutex> hold(g_machineSourceLock);
    g_machineSource = std::move(source);
}

bool IsBsdDiskName(const std::string& name)
{
    BsdName parsed;
    return ParseBsdName(name, parsed);
}

}  // namespace diskarb
