// The machine's disks, slices and mounted volumes, described for the engine.
//
// The machine's own disks are numbered first, in sorted order of their kernel
// names, then loop devices with a backing file, so that loop devices coming
// and going never shift a disk's number; disk-image files given to the catalog
// follow as further disks with 512-byte sectors. Slice M of disk N is
// "diskNsM", M being the number in the disk's own partition table.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diskarb/DiskImage.h"
#include "diskarb/IDiskCatalog.h"

namespace diskarb {

// Where the catalog looks. Tests point it at a fake tree. As made, the
// machine's own roots without any image.
struct CatalogRoots {
    std::string sysfs = "/sys";
    std::string dev = "/dev";
    std::string udevData = "/run/udev/data";
    std::string mountInfo = "/proc/self/mountinfo";
    DiskImages images;

    // The machine's own roots, images from TOLVAREC_DISK_IMAGES (colon-separated),
    // opened for this snapshot (as root, with the invoking user's rights) and
    // closed with it, so that no image stays open for a listing nobody uses.
    static CatalogRoots System();
};

// A snapshot of the disks taken at construction; descriptions are read on
// demand. Nothing here ever opens a device for writing.
class CDiskCatalog : public IDiskCatalog {
public:
    explicit CDiskCatalog(CatalogRoots roots = CatalogRoots::System());

    std::vector<std::string> ListWholeDisks() const override;
    std::optional<DiskDescription> Describe(const std::string& bsdName) const override;
    // The disk is read once for all its slices.
    std::vector<DiskDescription> DescribeSlices(const std::string& bsdName, uint32_t sliceLimit) const override;
    // The path's folder (or nearest existing parent) opened once, then as DescribeVolumeOfFolder.
    std::optional<DiskDescription> DescribeVolumeOfPath(const std::string& path) const override;
    // The volume of an open folder: its device number from the descriptor,
    // matched with the mounts by number, never by a name looked up again.
    std::optional<DiskDescription> DescribeVolumeOfFolder(int fd) const;
    std::string NodeOf(const std::string& bsdName) const override;
    blockio::OpenedNode OpenForReading(const std::string& bsdName, unsigned acceptedKinds) const override;
    blockio::OpenedNode OpenForListing(const std::string& bsdName, unsigned acceptedKinds) const override;

    struct Disk;

private:
    const Disk* FindDisk(int64_t unit) const;
    // OpenForReading, a device node's open waited for `within` at most when given.
    blockio::OpenedNode Open(const std::string& bsdName, unsigned acceptedKinds,
                             std::optional<std::chrono::milliseconds> within) const;

    CatalogRoots m_roots;
    std::shared_ptr<const std::vector<Disk>> m_disks;
};

// Snapshots of the machine's own disks, images from TOLVAREC_DISK_IMAGES;
// or those of the source a program put in their place.
DiskCatalogSource MachineDiskCatalogs();
// Puts a source in place of the machine's disks for every part made without
// a source of its own, so a test of the whole application can present disks
// the machine has not got (a removable stick); null restores the machine's.
void SetMachineDiskCatalogs(DiskCatalogSource source);

// Whether a name has the BSD form Describe accepts ("/dev/disk3", "disk3s2").
bool IsBsdDiskName(const std::string& name);

}  // namespace diskarb
