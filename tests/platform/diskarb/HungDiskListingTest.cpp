// A disk that hangs while the disks are listed: a loop device over an image
// on a FUSE mount whose daemon is stopped, so that its reads neither return
// nor fail. Needs root, loop devices, /dev/fuse and ntfs-3g.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DiskImageTools.h"
#include "diskarb/DiskCatalog.h"
#include "diskarb/MediumIdentity.h"
#include "diskarb/StorageTracer.h"

using namespace diskarb;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// A listing that took this long waited on the disk that hangs.
constexpr std::chrono::seconds kListedWithin{20};
// Past this the kernel asks a FUSE daemon again about a name it looked up.
constexpr std::chrono::milliseconds kFuseEntryAge{1500};

// Drops what the page caches hold of the image and of the loop device, so
// that the listing's reads reach the stopped daemon.
bool DropCaches(const std::string& image, const std::string& node)
{
    const int file = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    const int device = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    const bool dropped = file >= 0 && device >= 0 && ::fsync(file) == 0 &&
                         ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED) == 0 && ::ioctl(device, BLKFLSBUF, 0) == 0;
    if (file >= 0) ::close(file);
    if (device >= 0) ::close(device);
    return dropped;
}

// Every disk of the machine described, with its slices, as a listing does.
std::vector<DiskDescription> DescribeAll()
{
    const CDiskCatalog catalog(CatalogRoots::System());
    std::vector<DiskDescription> described;
    for (const std::string& name : catalog.ListWholeDisks()) {
        if (std::optional<DiskDescription> whole = catalog.Describe(name)) described.push_back(*whole);
        for (DiskDescription& slice : catalog.DescribeSlices(name, 8)) described.push_back(std::move(slice));
    }
    return described;
}

// The disk is listed within seconds, without the slices and volume that its
// reads would have named.
TEST(HungDiskListing, ADiskThatHangsIsListedWithoutItsVolume)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CKillableFuseMount mount(64 * kMiB);
    if (mount.Path().empty()) GTEST_SKIP() << mount.Why();
    CTestFolder dir;
    const std::string image = mount.Path() + "/stick.img", volume = dir.File("volume.img");
    ASSERT_TRUE(MakePhotoStickImage(image, volume));
    CAttachedLoop loop(image, CAttachedLoop::eReads::kDirect);
    if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
    // The volume named on the loop device's first slice; nothing when the
    // slice is not listed.
    const auto volumeOf = [&loop](const std::vector<DiskDescription>& described) {
        std::string disk;
        for (const DiskDescription& d : described)
            if (d.mediaWhole && d.nodePath == loop.Node()) disk = d.bsdName;
        std::optional<std::string> name;
        for (const DiskDescription& d : described)
            if (!disk.empty() && d.bsdName == disk + "s1") name = d.volumeName;
        return name;
    };
    ASSERT_EQ(volumeOf(DescribeAll()), "PHOTOS");

    ASSERT_TRUE(DropCaches(image, loop.Node()));
    ASSERT_TRUE(mount.Freeze(true));
    // A listing that waits on the disk would never end: the daemon goes on
    // then, so the case fails rather than hangs.
    std::promise<void> listed;
    std::future<void> watchdog = std::async(std::launch::async, [&mount, done = listed.get_future()] {
        if (done.wait_for(kListedWithin) != std::future_status::ready) mount.Freeze(false);
    });
    const auto began = std::chrono::steady_clock::now();
    const std::vector<DiskDescription> whileHung = DescribeAll();
    EXPECT_LT(std::chrono::steady_clock::now() - began, kListedWithin) << "the listing waited on the disk";
    listed.set_value();
    watchdog.wait();
    const bool shown = std::any_of(whileHung.begin(), whileHung.end(), [&loop](const DiskDescription& d) {
        return d.mediaWhole && d.nodePath == loop.Node();
    });
    EXPECT_TRUE(shown) << "the disk that hangs is not listed";
    EXPECT_NE(volumeOf(whileHung), std::optional<std::string>("PHOTOS")) << "named from a read that hangs";
    // The loop device's medium and storage are told without waiting on its
    // file's name, which the stopped daemon holds once its entry is old.
    std::this_thread::sleep_for(kFuseEntryAge);
    struct stat node {};
    ASSERT_EQ(stat(loop.Node().c_str(), &node), 0);
    std::promise<void> told;
    std::future<void> toldWatchdog = std::async(std::launch::async, [&mount, done = told.get_future()] {
        if (done.wait_for(kListedWithin) != std::future_status::ready) mount.Freeze(false);
    });
    const auto asked = std::chrono::steady_clock::now();
    BlockDeviceIdentity("/sys", major(node.st_rdev), minor(node.st_rdev));
    CStorageTracer().OfBlockDevice(static_cast<uint64_t>(node.st_rdev), 0, StorageExtent::kToTheEnd);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kListedWithin) << "the medium's look waited on its file";
    told.set_value();
    toldWatchdog.wait();
    ASSERT_TRUE(mount.Freeze(false));
}

}  // namespace
