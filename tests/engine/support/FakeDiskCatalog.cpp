/*
 * Serves image files as whole disks named disk0, disk1, ... by their place in the last Offer, with
 * every access under one mutex. A lookup by BSD name strips an optional /dev/ prefix and maps the
 * number back to an image. Descriptions, node paths and opens all go through that lookup.
 * HoldOpens lets a test hold an image: OpenForReading then waits for the hold to end, while
 * OpenForListing fails at once with ETIMEDOUT.
 */
#include "FakeDiskCatalog.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>

std::shared_ptr<CFakeDiskCatalog> CFakeDiskCatalog::Make(const std::vector<std::string>& images)
{
    // The catalog is owned by a shared_ptr from the start, as Source needs for shared_from_this.
    std::shared_ptr<CFakeDiskCatalog> catalog(new CFakeDiskCatalog);
    catalog->Offer(images);
    return catalog;
}

void CFakeDiskCatalog::Offer(const std::vector<std::string>& images)
{
    std::vector<Disk> disks;
    for (const std::string& image : images) {
        struct stat st {};
        // Only existing regular files with a nonzero size become disks; any other image is
        // dropped, and the images after it move up one number.
        if (::stat(image.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            disks.push_back({image, static_cast<int64_t>(st.st_size)});
    }
    std::lock_guard<std::mutex> lock(m_lock);
    // A new offer replaces the whole list, so the disks are numbered again by position.
    m_disks = std::move(disks);
}

diskarb::DiskCatalogSource CFakeDiskCatalog::Source()
{
    std::shared_ptr<const diskarb::IDiskCatalog> self = shared_from_this();
    // The source captures a shared pointer, so the catalog lives as long as any copy of the
    // source.
    return [self] { return self; };
}

std::string CFakeDiskCatalog::DiskNameOf(const std::string& image) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (size_t i = 0; i < m_disks.size(); ++i)
        if (m_disks[i].image == image) return "/dev/disk" + std::to_string(i);
    return std::string();
}

bool CFakeDiskCatalog::Find(const std::string& bsdName, Disk& disk, int64_t& unit) const
{
    // Both /dev/disk3 and disk3 find index 3.
    std::string name = bsdName.rfind("/dev/", 0) == 0 ? bsdName.substr(5) : bsdName;
    std::lock_guard<std::mutex> lock(m_lock);
    for (size_t i = 0; i < m_disks.size(); ++i) {
        if (name == "disk" + std::to_string(i)) {
            disk = m_disks[i];
            unit = static_cast<int64_t>(i);
            return true;
        }
    }
    return false;
}

std::vector<std::string> CFakeDiskCatalog::ListWholeDisks() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> names;
    for (size_t i = 0; i < m_disks.size(); ++i) names.push_back("disk" + std::to_string(i));
    return names;
}

std::optional<diskarb::DiskDescription> CFakeDiskCatalog::Describe(const std::string& bsdName) const
{
    Disk disk;
    int64_t unit = 0;
    if (!Find(bsdName, disk, unit)) return std::nullopt;
    diskarb::DiskDescription d;
    d.bsdName = "disk" + std::to_string(unit);
    d.nodePath = disk.image;
    d.bsdUnit = unit;
    d.mediaSizeBytes = disk.sizeBytes;
    // Every fake disk reports 512-byte blocks and is both whole and a leaf.
    d.mediaBlockSizeBytes = 512;
    d.mediaWhole = true;
    d.mediaLeaf = true;
    d.devicePath = disk.image;
    // The model is the image's file name; with no slash, find_last_of gives npos, npos + 1 wraps
    // to 0, and the model is the full path.
    d.deviceModel = disk.image.substr(disk.image.find_last_of('/') + 1);
    return d;
}

std::vector<diskarb::DiskDescription> CFakeDiskCatalog::DescribeSlices(const std::string&, uint32_t) const
{
    return {};
}

std::optional<diskarb::DiskDescription> CFakeDiskCatalog::DescribeVolumeOfPath(const std::string&) const
{
    return std::nullopt;
}

std::string CFakeDiskCatalog::NodeOf(const std::string& bsdName) const
{
    Disk disk;
    int64_t unit = 0;
    return Find(bsdName, disk, unit) ? disk.image : std::string();
}

blockio::OpenedNode CFakeDiskCatalog::OpenForReading(const std::string& bsdName, unsigned acceptedKinds) const
{
    const std::string node = NodeOf(bsdName);
    if (node.empty()) return blockio::OpenedNode{-1, ENOENT};
    // Waits while the image is held, up to the longest hold; the answer is ignored, so the open
    // goes on either way.
    Held(node, true);
    return blockio::OpenForReading(node, acceptedKinds);
}

blockio::OpenedNode CFakeDiskCatalog::OpenForListing(const std::string& bsdName, unsigned acceptedKinds) const
{
    // A held image fails a listing at once instead of waiting.
    if (Held(NodeOf(bsdName), false)) return blockio::OpenedNode{-1, ETIMEDOUT};
    return OpenForReading(bsdName, acceptedKinds);
}

void CFakeDiskCatalog::HoldOpens(const std::string& image, bool held)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (held)
            m_held.insert(image);
        else
            m_held.erase(image);
    }
    // Waiters are woken after the lock is released.
    m_letGo.notify_all();
}

bool CFakeDiskCatalog::Held(const std::string& image, bool wait) const
{
    // A case that forgets to let an image go fails by the time it takes, not by hanging.
    constexpr auto kLongestHold = std::chrono::seconds(20);
    std::unique_lock<std::mutex> lock(m_lock);
    // With wait, blocks until the image is no longer held or 20 s pass; either way the answer is
    // whether it is still held.
    if (wait) m_letGo.wait_for(lock, kLongestHold, [&] { return m_held.count(image) == 0; });
    return m_held.count(image) != 0;
}
