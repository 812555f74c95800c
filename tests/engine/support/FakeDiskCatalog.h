// A disk catalog of the test's own making: each image file offered is a whole
// disk without slices ("disk0", "disk1", ... in the order offered), as the
// machine's catalog lists images. What it offers can change between
// snapshots, as disks come and go on a machine.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "diskarb/IDiskCatalog.h"

class CFakeDiskCatalog : public diskarb::IDiskCatalog, public std::enable_shared_from_this<CFakeDiskCatalog> {
public:
    static std::shared_ptr<CFakeDiskCatalog> Make(const std::vector<std::string>& images = {});

    // Exactly these images are listed from now on; files that do not exist
    // or are empty are left out.
    void Offer(const std::vector<std::string>& images);
    // What to hand the engine: every snapshot it takes is this catalog.
    diskarb::DiskCatalogSource Source();
    // "/dev/diskN" of an offered image; empty when it is not listed.
    std::string DiskNameOf(const std::string& image) const;

    std::vector<std::string> ListWholeDisks() const override;
    std::optional<diskarb::DiskDescription> Describe(const std::string& bsdName) const override;
    std::vector<diskarb::DiskDescription> DescribeSlices(const std::string& bsdName,
                                                         uint32_t sliceLimit) const override;
    std::optional<diskarb::DiskDescription> DescribeVolumeOfPath(const std::string& path) const override;
    std::string NodeOf(const std::string& bsdName) const override;
    // The offered image opened by its name: the test's own files.
    blockio::OpenedNode OpenForReading(const std::string& bsdName, unsigned acceptedKinds) const override;
    // OpenForReading, or ETIMEDOUT at once for a held image.
    blockio::OpenedNode OpenForListing(const std::string& bsdName, unsigned acceptedKinds) const override;
    // While an image is held its open waits, as a disk's open waits in the
    // kernel behind another program's last close: OpenForReading waits until
    // it is let go (20 s at most), OpenForListing gives up at once. What is
    // opened of it reads as ever.
    void HoldOpens(const std::string& image, bool held);

private:
    struct Disk {
        std::string image;
        int64_t sizeBytes;
    };
    CFakeDiskCatalog() = default;
    // The disk a whole disk's name ("disk3", "/dev/disk3") stands for; false otherwise.
    bool Find(const std::string& bsdName, Disk& disk, int64_t& unit) const;

    // Whether the image is held; waits until it is let go when asked to.
    bool Held(const std::string& image, bool wait) const;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_letGo;
    std::vector<Disk> m_disks;
    std::set<std::string> m_held;
};
