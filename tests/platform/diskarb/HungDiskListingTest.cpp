// A disk that hangs while the disks are listed: a loop device over an image
// on a FUSE mount whose daemon is stopped, so that its reads neither return
// nor fail. Needs root, loop devices, /dev/fuse and ntfs-3g.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BoundedRead.h"
#include "DiskImageTools.h"
#include "ScopedAnswerBound.h"
#include "ScopedEnv.h"
#include "blockio/BlockIo.h"
#include "diskarb/BoundedStat.h"
#include "diskarb/DiskCatalog.h"
#include "diskarb/DiskImage.h"
#include "diskarb/MediumIdentity.h"
#include "diskarb/StorageTracer.h"

using namespace diskarb;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// A listing that took this long waited on the disk that hangs.
constexpr std::chrono::seconds kListedWithin{20};
// Past this the kernel asks a FUSE daemon again about a name it looked up.
constexpr std::chrono::milliseconds kFuseEntryAge{1500};
// The listing's looks give up on the disk that hangs after this, not after
// the program's 2 s each; a disk that answers answers well within it.
constexpr std::chrono::milliseconds kShortAnswerBound{500};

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

// A photo stick on a loop device over an image on a FUSE mount, listed once
// while it answers; then its caches are dropped and its daemon stopped.
class HungDiskListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
        m_mount = std::make_unique<CKillableFuseMount>(64 * kMiB);
        if (m_mount->Path().empty()) GTEST_SKIP() << m_mount->Why();
        m_image = m_mount->Path() + "/stick.img";
        ASSERT_TRUE(MakePhotoStickImage(m_image, m_dir.File("volume.img")));
        m_opened = OpenDiskImages({m_image}).front();
        m_loop = std::make_unique<CAttachedLoop>(m_image, CAttachedLoop::eReads::kDirect);
        if (m_loop->Node().empty()) GTEST_SKIP() << "no loop device could be attached";
        // A read an earlier case left of a loop device with the same number
        // may still be on its way back, and holds that number's reads meanwhile.
        std::vector<DiskDescription> answering = DescribeAll();
        const auto until = std::chrono::steady_clock::now() + kListedWithin;
        while (VolumeOf(answering) != "PHOTOS" && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            answering = DescribeAll();
        }
        ASSERT_EQ(VolumeOf(answering), "PHOTOS");
        for (const DiskDescription& d : answering)
            if (d.mediaWhole && d.nodePath == m_loop->Node()) m_disk = d.bsdName;
        ASSERT_TRUE(DropCachedPages(m_image, m_loop->Node()));
        m_bound.emplace(kShortAnswerBound);
        ASSERT_TRUE(m_mount->Freeze(true));
    }

    void TearDown() override
    {
        if (m_mount) m_mount->Freeze(false);
        m_bound.reset();
    }

    // The image opened in SetUp described as the listing describes it.
    void DescribeOpenedImage() const
    {
        CatalogRoots roots = CatalogRoots::System();
        roots.images = {m_opened};
        const CDiskCatalog catalog(roots);
        for (const std::string& name : catalog.ListWholeDisks()) catalog.Describe(name);
    }

    // A look at a descriptor of the image opened in SetUp.
    void LookAtOpenedImage(const std::function<void(int)>& look) const
    {
        const blockio::OpenedNode opened = m_opened->Duplicate();
        look(opened.fd);
        if (opened.fd >= 0) ::close(opened.fd);
    }

    // The volume named on the loop device's first slice; nothing when the
    // slice is not listed.
    std::optional<std::string> VolumeOf(const std::vector<DiskDescription>& described) const
    {
        std::string disk;
        for (const DiskDescription& d : described)
            if (d.mediaWhole && d.nodePath == m_loop->Node()) disk = d.bsdName;
        std::optional<std::string> name;
        for (const DiskDescription& d : described)
            if (!disk.empty() && d.bsdName == disk + "s1") name = d.volumeName;
        return name;
    }

    CTestFolder m_dir;
    std::unique_ptr<CKillableFuseMount> m_mount;
    std::string m_image;
    std::unique_ptr<CAttachedLoop> m_loop;
    std::string m_disk;  // the loop device's name in the listing
    // The image opened while its mount answered, as a listing opens it before it describes it.
    std::shared_ptr<const CDiskImage> m_opened;
    std::optional<CScopedAnswerBound> m_bound;
};

// Every look of the listing at the disk that hangs gives up at the one bound
// the tests set (the program's own is far longer): the reads that describe
// it, the open of an image that lies on the mount that hangs, and the looks
// at such an image opened while its mount still answered.
TEST_F(HungDiskListing, EveryLookAtTheDiskThatHangsGivesUpAtTheBoundSet)
{
    struct tagLook {
        const char* name;
        std::function<void()> look;
    };
    // clang-format off
    const tagLook kLooks[] = {
        {"the reads that describe the disk", [this] { CDiskCatalog(CatalogRoots::System()).Describe(m_disk); }},
        {"the open of an image on its mount", [this] { CDiskImage::Open(m_image); }},
        {"the description of an image opened before", [this] { DescribeOpenedImage(); }},
        {"the identity of an image opened before", [this] { LookAtOpenedImage([](int fd) { MediumIdentity(fd); }); }},
        {"the size of an image opened before", [this] { LookAtOpenedImage([](int fd) { DeviceSizeWithin(fd); }); }},
    };
    // clang-format on
    ASSERT_FALSE(m_disk.empty());
    ASSERT_TRUE(m_opened->IsOpen());
    // What the kernel keeps of the open image's status is asked of the daemon again once old.
    std::this_thread::sleep_for(kFuseEntryAge);
    CUnfreezeLate lookedLate(*m_mount, kListedWithin);
    for (const tagLook& l : kLooks) {
        SCOPED_TRACE(l.name);
        const auto began = std::chrono::steady_clock::now();
        l.look();
        EXPECT_LT(std::chrono::steady_clock::now() - began, kAnswerWithin) << "waited out the program's bound";
    }
}

// The disk is listed within seconds, without the slices and volume that its
// reads would have named.
TEST_F(HungDiskListing, ADiskThatHangsIsListedWithoutItsVolume)
{
    CUnfreezeLate listedLate(*m_mount, kListedWithin);
    const auto began = std::chrono::steady_clock::now();
    const std::vector<DiskDescription> whileHung = DescribeAll();
    EXPECT_LT(std::chrono::steady_clock::now() - began, kListedWithin) << "the listing waited on the disk";
    listedLate.Done();
    const bool shown = std::any_of(whileHung.begin(), whileHung.end(), [this](const DiskDescription& d) {
        return d.mediaWhole && d.nodePath == m_loop->Node();
    });
    EXPECT_TRUE(shown) << "the disk that hangs is not listed";
    EXPECT_NE(VolumeOf(whileHung), std::optional<std::string>("PHOTOS")) << "named from a read that hangs";
    // The loop device's medium and storage are told without waiting on its
    // file's name, which the stopped daemon holds once its entry is old.
    std::this_thread::sleep_for(kFuseEntryAge);
    struct stat node {};
    ASSERT_EQ(stat(m_loop->Node().c_str(), &node), 0);
    CUnfreezeLate toldLate(*m_mount, kListedWithin);
    const auto asked = std::chrono::steady_clock::now();
    BlockDeviceIdentity("/sys", major(node.st_rdev), minor(node.st_rdev));
    CStorageTracer().OfBlockDevice(static_cast<uint64_t>(node.st_rdev), 0, StorageExtent::kToTheEnd);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kListedWithin) << "the medium's look waited on its file";
}

// An image named in TOLVAREC_DISK_IMAGES that lies on the mount that hangs
// holds no listing, the first nor the next: its open is waited for as the
// loop device's reads are, and it is left out, the other disks listed.
TEST_F(HungDiskListing, AnImageOnTheMountThatHangsHoldsNoListing)
{
    CScopedEnv env;
    env.Set("TOLVAREC_DISK_IMAGES", m_image.c_str());
    CUnfreezeLate listedLate(*m_mount, kListedWithin * 2);
    for (const char* listing : {"first", "next"}) {
        SCOPED_TRACE(listing);
        const auto began = std::chrono::steady_clock::now();
        const std::vector<DiskDescription> whileHung = DescribeAll();
        EXPECT_LT(std::chrono::steady_clock::now() - began, kListedWithin) << "the listing waited on the image";
        const auto listed = [&whileHung](const std::string& node) {
            return std::any_of(whileHung.begin(), whileHung.end(),
                               [&node](const DiskDescription& d) { return d.mediaWhole && d.nodePath == node; });
        };
        EXPECT_FALSE(listed(m_image)) << "an image that does not answer is offered";
        EXPECT_TRUE(listed(m_loop->Node())) << "the other disks are not listed";
    }
}

// In a child: reads the disk that hangs as the listing's bounded reads do,
// reaching the device itself as for a disk with no loop file behind it (a
// suspended mapped device, an image on a mount that answers statfs but
// holds its reads), so no look at a mount gives it up first.
void ReadTheNodeWithin(const std::string& node)
{
    const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status {};
    ::fstat(fd, &status);
    char sector[512];
    ReadNodeWithin(
        {status.st_rdev, 0}, [fd](void* buffer, size_t length) { return blockio::ReadFully(fd, buffer, length, 0); },
        sector, sizeof sector, kShortAnswerBound);
}

// A program whose listing left threads in reads of the disk that hangs ends
// at once, with its status, never waiting on them (a leak check at its end
// would stop every thread first, and that one never stops; the last close
// of the device would wait for the page its read holds), and the device
// opens again at once for the program's next start.
TEST_F(HungDiskListing, AProgramLeftReadingADiskThatHangsEndsAtOnce)
{
    constexpr int kStatus = 5;
    struct tagLeft {
        const char* name;
        std::function<void()> read;
    };
    // clang-format off
    const tagLeft kLefts[] = {
        {"the listing of every disk", [] { DescribeAll(); }},
        {"a bounded read of the node itself", [this] { ReadTheNodeWithin(m_loop->Node()); }},
    };
    // clang-format on
    for (const tagLeft& l : kLefts) {
        SCOPED_TRACE(l.name);
        const pid_t child = ::fork();
        if (child == 0) {
            l.read();
            std::exit(kStatus);
        }
        ASSERT_GT(child, 0);
        const auto began = std::chrono::steady_clock::now();
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() - began < kListedWithin)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(ended, child) << "the program waited on its reads as it ended";
        std::future<int> opened =
            std::async(std::launch::async, [this] { return ::open(m_loop->Node().c_str(), O_RDONLY | O_CLOEXEC); });
        EXPECT_EQ(opened.wait_for(kListedWithin), std::future_status::ready) << "the next open waited on the disk";
        if (ended == 0) {
            m_mount->Freeze(false);  // its reads come back, and it ends
            ::waitpid(child, &status, 0);
            // The next row meets the disk hung again, nothing of it cached.
            ASSERT_TRUE(DropCachedPages(m_image, m_loop->Node()));
            ASSERT_TRUE(m_mount->Freeze(true));
        }
        const int fd = opened.get();
        if (fd >= 0) ::close(fd);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kStatus) << status;
    }
}

// In a child: holds the device's next open in the kernel, as a program does
// whose last close of the device waits for the pages it asked the disk that
// hangs to read ahead. The pages lie mid-disk, where no listing read them
// into a cache before the disk stopped. The child ends once the disk
// answers, or at once when its close was not the last (another program's
// listing still holds the device, its read of the disk left hanging).
pid_t HoldTheNextOpen(const std::string& node)
{
    const pid_t child = ::fork();
    if (child != 0) return child;
    const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::readahead(fd, static_cast<off64_t>(blockio::DeviceSize(fd).value_or(0) / 2), kMiB);
        ::close(fd);
    }
    ::_exit(0);
}

// Whether the process waits in its last close of a block device, within
// seconds, as the kernel's stack of it tells.
bool WaitsInALastClose(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stack";
    for (int look = 0; look < 250; ++look) {
        std::ifstream stack(path);
        const std::string frames((std::istreambuf_iterator<char>(stack)), std::istreambuf_iterator<char>());
        for (const char* last : {"bdev_release", "blkdev_put", "blkdev_flush_mapping"})
            if (frames.find(last) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A disk whose open waits in the kernel behind another program's last close
// is listed within seconds, as one that does not answer, and the listing's
// open of it gives up within seconds.
TEST_F(HungDiskListing, ADiskWhoseOpenIsHeldIsListedAsNotAnswering)
{
    const pid_t holder = HoldTheNextOpen(m_loop->Node());
    ASSERT_GT(holder, 0);
    CUnfreezeLate listedLate(*m_mount, kListedWithin * 2);
    if (!WaitsInALastClose(holder)) {
        ::waitpid(holder, nullptr, 0);
        GTEST_SKIP() << "another program holds the device open: no close of it is the last, and none holds its open";
    }
    const auto began = std::chrono::steady_clock::now();
    const std::vector<DiskDescription> whileHeld = DescribeAll();
    EXPECT_LT(std::chrono::steady_clock::now() - began, kListedWithin) << "the listing waited on the open";
    const auto whole = std::find_if(whileHeld.begin(), whileHeld.end(), [this](const DiskDescription& d) {
        return d.mediaWhole && d.nodePath == m_loop->Node();
    });
    ASSERT_NE(whole, whileHeld.end()) << "the disk whose open is held is not listed";
    EXPECT_TRUE(whole->mediaUnanswered) << "listed as a disk that answered";
    // Named in the catalog that opens it: disks that come and go renumber the others.
    const CDiskCatalog catalog(CatalogRoots::System());
    std::string name;
    for (const std::string& disk : catalog.ListWholeDisks())
        if (catalog.NodeOf(disk) == m_loop->Node()) name = disk;
    ASSERT_FALSE(name.empty()) << "the disk whose open is held is not in the catalog";
    const auto asked = std::chrono::steady_clock::now();
    const blockio::OpenedNode opened = catalog.OpenForListing(name, blockio::kAcceptBlockDevice);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kListedWithin) << "the listing's open waited on the disk";
    EXPECT_EQ(opened.fd, -1);
    EXPECT_EQ(opened.error, ETIMEDOUT);
    if (opened.fd >= 0) ::close(opened.fd);
    listedLate.Done();
    m_mount->Freeze(false);
    int status = 0;
    EXPECT_EQ(::waitpid(holder, &status, 0), holder);
}

}  // namespace
