// The machine's disks, slices and mounted volumes, described for the engine.
//
// Whole disks are numbered in sorted order of their kernel names and named
// like BSD disks ("disk0"); slice M of disk N is "diskNsM", M being the number
// in the disk's own partition table. Disk-image files given to the catalog
// follow the real disks as further disks with 512-byte sectors.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace diskarb {

// 16 identifier bytes exactly as they are stored on disk; all zero when absent.
using Identifier = std::array<uint8_t, 16>;

struct DiskDescription {
    std::string bsdName;   // "disk3" or "disk3s2"
    std::string nodePath;  // "/dev/sdb2", an image file; empty when the slice has no node
    int64_t bsdUnit = -1;  // N of diskN
    int64_t bsdMajor = 0;
    int64_t bsdMinor = 0;
    int64_t partitionNumber = -1;  // M of diskNsM; -1 for a whole disk
    int64_t mediaBaseOffsetBytes = 0;  // start within the whole disk
    int64_t mediaSizeBytes = 0;
    int64_t mediaBlockSizeBytes = 512;

    bool mediaWhole = false;
    bool mediaLeaf = false;  // nothing lies inside it
    bool mediaWritable = false;
    bool mediaEjectable = false;
    bool deviceInternal = false;
    bool volumeMountable = false;  // a known file system was found

    // Whole disk: "GUID_partition_scheme", "FDisk_partition_scheme" or empty.
    // Slice: the GPT type GUID as upper-case text, or the MBR type's name.
    std::string mediaContent;
    std::string mediaName;
    std::string deviceProtocol;  // "USB", "SATA", "SCSI", "PCI-Express", ...
    std::string deviceVendor;
    std::string deviceModel;
    std::string deviceRevision;
    std::string devicePath;
    std::string volumeKind;  // "msdos", "exfat", "ntfs", "apfs", else the mounted type
    std::string volumeType;  // "MS-DOS (FAT32)", "ExFAT", "NTFS", "APFS"
    std::string volumeName;
    std::string volumePath;  // mount point, empty when not mounted

    Identifier mediaUuid{};   // GPT partition GUID
    Identifier volumeUuid{};  // file-system serial or UUID
    Identifier deviceGuid{};  // GPT disk GUID, or the MBR disk signature
};

// Where the catalog looks. Tests point it at a fake tree.
struct CatalogRoots {
    std::string sysfs = "/sys";
    std::string dev = "/dev";
    std::string udevData = "/run/udev/data";
    std::string mountInfo = "/proc/self/mountinfo";
    std::vector<std::string> images;

    // The machine's own roots, images from TOLVAREC_DISK_IMAGES (colon-separated).
    static CatalogRoots System();
};

// A snapshot of the disks taken at construction; descriptions are read on demand.
// Nothing here ever opens a device for writing.
class CDiskCatalog {
public:
    explicit CDiskCatalog(CatalogRoots roots = CatalogRoots::System());

    // "disk0", "disk1", ... in number order.
    std::vector<std::string> ListWholeDisks() const;
    // Accepts "disk3", "disk3s2" and the same with "/dev/" in front.
    std::optional<DiskDescription> Describe(const std::string& bsdName) const;
    // What Describe gives for slices 0 to sliceLimit - 1 of a whole disk, in
    // number order, the disk read once; empty for a slice's name.
    std::vector<DiskDescription> DescribeSlices(const std::string& bsdName, uint32_t sliceLimit) const;
    // The slice (or whole disk) that holds the volume the path lies on.
    std::optional<DiskDescription> DescribeVolumeOfPath(const std::string& path) const;
    // The node to open for a name Describe accepts; empty when there is none.
    std::string NodeOf(const std::string& bsdName) const;

    struct Disk;

private:
    const Disk* FindDisk(int64_t unit) const;

    CatalogRoots m_roots;
    std::shared_ptr<const std::vector<Disk>> m_disks;
};

// Whether a name has the BSD form Describe accepts ("/dev/disk3", "disk3s2").
bool IsBsdDiskName(const std::string& name);

}  // namespace diskarb
