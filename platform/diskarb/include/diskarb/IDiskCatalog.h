// What the engine knows of the machine's disks: whole disks, their slices and
// the volume a path lies on, named like BSD disks ("disk3", "disk3s2"). The
// engine is handed a source of these, so its tests can give it a fake.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blockio/BlockIo.h"

namespace diskarb {

// 16 identifier bytes exactly as they are stored on disk; all zero when absent.
using Identifier = std::array<uint8_t, 16>;

struct DiskDescription {
    std::string bsdName;   // "disk3" or "disk3s2"
    std::string nodePath;  // "/dev/sdb2", an image file; empty when the slice has no node
    int64_t bsdUnit = -1;  // N of diskN
    int64_t bsdMajor = 0;
    int64_t bsdMinor = 0;
    int64_t partitionNumber = -1;      // M of diskNsM; -1 for a whole disk
    int64_t mediaBaseOffsetBytes = 0;  // start within the whole disk
    int64_t mediaSizeBytes = 0;
    int64_t mediaBlockSizeBytes = 512;

    bool mediaWhole = false;
    bool mediaLeaf = false;  // nothing lies inside it
    bool mediaWritable = false;
    bool mediaEjectable = false;
    bool deviceInternal = false;
    bool volumeMountable = false;  // a known file system was found
    // A read of the disk was given up while it was described (it did not
    // answer): its table and volumes may be missing from the description.
    bool mediaUnanswered = false;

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

// A snapshot of the disks; descriptions are read on demand.
class IDiskCatalog {
public:
    virtual ~IDiskCatalog() = default;

    // "disk0", "disk1", ... in number order.
    virtual std::vector<std::string> ListWholeDisks() const = 0;
    // Accepts "disk3", "disk3s2" and the same with "/dev/" in front.
    virtual std::optional<DiskDescription> Describe(const std::string& bsdName) const = 0;
    // What Describe gives for slices 0 to sliceLimit - 1 of a whole disk, in
    // number order; empty for a slice's name.
    virtual std::vector<DiskDescription> DescribeSlices(const std::string& bsdName, uint32_t sliceLimit) const = 0;
    // The slice (or whole disk) that holds the volume the path lies on.
    virtual std::optional<DiskDescription> DescribeVolumeOfPath(const std::string& path) const = 0;
    // The node behind a name Describe accepts, for telling disks apart and
    // showing; empty when there is none.
    virtual std::string NodeOf(const std::string& bsdName) const = 0;
    // A descriptor of its own for reading the disk or slice: a device node
    // opened now, an image file from the snapshot's one open of it.
    virtual blockio::OpenedNode OpenForReading(const std::string& bsdName, unsigned acceptedKinds) const = 0;
    // OpenForReading for a listing, which goes on without a disk that does
    // not answer: a device node whose open does not come back within a few
    // of the listing's bounds (it waits in the kernel while another
    // program's last close of it waits for a read that hangs) fails
    // ETIMEDOUT, and fails so at once while that open still hangs.
    virtual blockio::OpenedNode OpenForListing(const std::string& bsdName, unsigned acceptedKinds) const = 0;
};

// Takes a fresh snapshot each time it is called (never null): disks come and go.
using DiskCatalogSource = std::function<std::shared_ptr<const IDiskCatalog>()>;

}  // namespace diskarb
