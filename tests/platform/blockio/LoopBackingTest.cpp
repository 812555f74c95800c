#include "blockio/LoopBacking.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DescriptorCloser.h"
#include "DiskImageTools.h"
#include "blockio/BlockIo.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kImageBytes = 4 * kMiB;

// A sysfs tree of one loop device, loop3 (7:3), with one partition, loop3p1
// (259:0), and one disk that is no loop device, sdb (8:16).
class CFakeSysfs {
public:
    CFakeSysfs()
    {
        const std::string block = m_dir.Path() + "/devices/virtual/block";
        std::filesystem::create_directories(block + "/loop3/loop");
        std::filesystem::create_directories(block + "/loop3/loop3p1");
        std::filesystem::create_directories(block + "/sdb");
        std::filesystem::create_directories(m_dir.Path() + "/dev/block");
        Link("7:3", "loop3");
        Link("259:0", "loop3/loop3p1");
        Link("8:16", "sdb");
        Set("loop3p1/partition", "1\n");
    }
    const std::string& Root() const { return m_dir.Path(); }
    // Writes an attribute below devices/virtual/block/loop3.
    void Set(const std::string& name, const std::string& text) const
    {
        m_dir.Write("devices/virtual/block/loop3/" + name, text);
    }

private:
    void Link(const std::string& number, const std::string& dir) const
    {
        std::filesystem::create_directory_symlink("../../devices/virtual/block/" + dir,
                                                  m_dir.Path() + "/dev/block/" + number);
    }
    CTestFolder m_dir;
};

// What sysfs says of a loop device and of its partitions, and what it may
// say that is not used: numbers out of bounds, names that are no paths.
TEST(LoopBackingOf, TheFileAndWhereTheNodeStartsInIt)
{
    const uint64_t loop = makedev(7, 3), partition = makedev(259, 0), disk = makedev(8, 16);
    const std::string tooLong(PATH_MAX + 10, 'a');
    struct Case {
        const char* name;
        uint64_t device;
        const char* backing;
        std::string offset;
        const char* start;
        std::optional<uint64_t> found;  // the node's first byte in the file; nothing: no backing file
    };
    // clang-format off
    const Case kCases[] = {
        {"a loop device", loop, "/images/disk.img\n", "0\n", "2048\n", 0},
        {"one read from an offset", loop, "/images/disk.img\n", "4096\n", "2048\n", 4096},
        {"a partition of it", partition, "/images/disk.img\n", "4096\n", "2048\n", 4096 + 2048 * 512},
        {"a disk that is no loop device", disk, "/images/disk.img\n", "0\n", "2048\n", std::nullopt},
        {"a device sysfs does not know", makedev(7, 9), "/images/disk.img\n", "0\n", "2048\n", std::nullopt},
        {"a detached loop device", loop, "", "0\n", "2048\n", std::nullopt},
        {"a name that is no path", loop, "disk.img\n", "0\n", "2048\n", std::nullopt},
        {"a name longer than any path", loop, tooLong.c_str(), "0\n", "2048\n", std::nullopt},
        {"an offset that is no number", loop, "/images/disk.img\n", "-1\n", "2048\n", std::nullopt},
        {"an offset past 64 bits", loop, "/images/disk.img\n", "18446744073709551616\n", "2048\n", std::nullopt},
        {"a start whose bytes pass 64 bits", partition, "/images/disk.img\n", "0\n", "36028797018963968\n", std::nullopt},
        {"a start and offset that pass 64 bits together", partition, "/images/disk.img\n", "18446744073709551615\n", "1\n", std::nullopt},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CFakeSysfs sysfs;
        sysfs.Set("loop/backing_file", c.backing);
        sysfs.Set("loop/offset", c.offset);
        sysfs.Set("loop3p1/start", c.start);
        const std::optional<blockio::BackingFile> found = blockio::LoopBackingOf(sysfs.Root(), c.device);
        ASSERT_EQ(found.has_value(), c.found.has_value());
        if (!found) continue;
        EXPECT_EQ(found->path, "/images/disk.img");
        EXPECT_EQ(found->offset, *c.found);
    }
}

// Reads past the caches through a loop device attached without direct I/O,
// which reads its file through the file's cache: the device answers while
// its file does, whatever that cache still holds once the file's own file
// system stopped answering. A file deleted since leaves the device alone to
// tell, as the kernel keeps reading it.
TEST(ReadPastCaches, ALoopDeviceAnswersWhileItsFileDoes)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    enum class eFile { Kept, Deleted, MountEnded };
    struct Case {
        const char* name;
        bool partition;
        eFile file;
        bool answers;
    };
    // clang-format off
    const Case kCases[] = {
        {"a loop device", false, eFile::Kept, true},
        {"a partition of one", true, eFile::Kept, true},
        {"one whose file was deleted", false, eFile::Deleted, true},
        {"one whose file's FUSE daemon ended", false, eFile::MountEnded, false},
        {"a partition of that one", true, eFile::MountEnded, false},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CTestFolder dir;
        std::unique_ptr<CKillableFuseMount> mount;
        if (c.file == eFile::MountEnded) {
            mount = std::make_unique<CKillableFuseMount>(64 * kMiB);
            if (mount->Path().empty()) GTEST_SKIP() << mount->Why();
        }
        const std::string image = (mount ? mount->Path() : dir.Path()) + "/disk.img";
        ASSERT_TRUE(MakeOnePartitionImage(image, kImageBytes));
        CAttachedLoop loop(image);
        const std::string node = c.partition ? loop.FirstPartition() : loop.Node();
        if (node.empty()) GTEST_SKIP() << "no loop device, or no partition of one, could be attached";
        const uint64_t start = c.partition ? kOnePartitionImageStart : 0;
        const std::vector<uint8_t> expected = ReadFileBytes(image, start + kMiB, 512);
        const blockio::OpenedNode opened = blockio::OpenForReading(node, blockio::kAcceptBlockDevice);
        ASSERT_GE(opened.fd, 0);
        const DescriptorCloser closer{opened.fd};
        struct stat status {};
        ASSERT_EQ(::fstat(opened.fd, &status), 0);
        const std::optional<blockio::BackingFile> backing = blockio::LoopBackingOf("/sys", status.st_rdev);
        ASSERT_TRUE(backing.has_value());
        EXPECT_EQ(backing->path, image);
        EXPECT_EQ(backing->offset, start);
        // Read through the caches first, so that the file's cache holds it.
        std::vector<uint8_t> buffer(512);
        ASSERT_EQ(blockio::ReadFully(opened.fd, buffer.data(), buffer.size(), kMiB).bytes, buffer.size());

        if (c.file == eFile::Deleted) {
            ASSERT_EQ(::unlink(image.c_str()), 0);
        }
        if (c.file == eFile::MountEnded) {
            ASSERT_TRUE(mount->Kill());
        }
        ::posix_fadvise(opened.fd, 0, 0, POSIX_FADV_DONTNEED);
        std::fill(buffer.begin(), buffer.end(), 0);
        const blockio::ReadResult r = blockio::ReadPastCaches(opened.fd, buffer.data(), buffer.size(), kMiB);
        if (c.answers) {
            EXPECT_EQ(r.error, 0);
            EXPECT_EQ(r.bytes, buffer.size());
            EXPECT_EQ(buffer, expected);
        } else {
            EXPECT_NE(r.error, 0);
            EXPECT_EQ(r.bytes, 0u);
        }
    }
}

// What stands at a loop device's file's name once it was attached: the file
// itself, or what its owner put there since. Renamed, the file keeps the
// kernel's name for it (its path now); deleted, the kernel names it by its
// old path and " (deleted)", a name anyone who may write the folder can take.
enum class eAtName { Attached, LinkToCopy, Copy, FolderLinkToCopy };

// Deletes the attached image (dir/in/disk.img) unless it stays, and puts what
// the row says at the name the kernel gives the device's file then. The path
// of the copy that stands there, or of one that does not; empty when the
// kernel names no file.
std::string PutAtName(eAtName at, const CTestFolder& dir, const std::string& image, uint64_t device)
{
    const std::string copy = dir.File("copy/disk.img");
    std::filesystem::create_directories(dir.File("copy"));
    std::filesystem::copy_file(image, copy);
    if (at == eAtName::Attached) return copy;
    std::filesystem::remove(image);
    if (at == eAtName::FolderLinkToCopy) std::filesystem::remove(dir.File("in"));
    const std::optional<blockio::BackingFile> backing = blockio::LoopBackingOf("/sys", device);
    if (!backing) return std::string();
    const std::string& named = backing->path;
    switch (at) {
    case eAtName::LinkToCopy: std::filesystem::create_symlink(copy, named); return copy;
    case eAtName::Copy: std::filesystem::copy_file(copy, named); return named;
    case eAtName::FolderLinkToCopy: {
        const std::string leaf = named.substr(named.rfind('/') + 1);
        std::filesystem::copy_file(copy, dir.File("copy/" + leaf));
        std::filesystem::create_directory_symlink(dir.File("copy"), named.substr(0, named.rfind('/')));
        return dir.File("copy/" + leaf);
    }
    case eAtName::Attached: break;
    }
    return copy;
}

// As root the file of a loop device is read by its name only while the name
// leads to the very file the device reads (the kernel's own record of its
// device and inode): a user who attached her own file may put a link or
// another file at that name afterwards, and then nothing there is read; the
// device alone answers.
TEST(ReadPastCaches, ALoopDevicesFileIsReadOnlyWhileItsNameLeadsToIt)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    struct Case {
        const char* name;
        eAtName at;
        bool looked;
    };
    // clang-format off
    const Case kCases[] = {
        {"the file as attached", eAtName::Attached, true},
        {"the file deleted, a link to a copy at its name", eAtName::LinkToCopy, false},
        {"the file deleted, a copy at its name", eAtName::Copy, false},
        {"the file and its folder deleted, a link to a folder with a copy at its name", eAtName::FolderLinkToCopy, false},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CTestFolder dir;
        std::filesystem::create_directories(dir.File("in"));
        const std::string image = dir.File("in/disk.img");
        ASSERT_TRUE(MakeOnePartitionImage(image, kImageBytes));
        struct stat attached {};
        ASSERT_EQ(::stat(image.c_str(), &attached), 0);
        CAttachedLoop loop(image);
        if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
        const blockio::OpenedNode opened = blockio::OpenForReading(loop.Node(), blockio::kAcceptBlockDevice);
        ASSERT_GE(opened.fd, 0);
        const DescriptorCloser closer{opened.fd};
        struct stat node {};
        ASSERT_EQ(::fstat(opened.fd, &node), 0);
        const std::optional<blockio::NodeIdentity> file = blockio::LoopFileOf(opened.fd);
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->device, static_cast<uint64_t>(attached.st_dev));
        EXPECT_EQ(file->inode, static_cast<uint64_t>(attached.st_ino));

        const std::string copy = PutAtName(c.at, dir, image, node.st_rdev);
        ASSERT_FALSE(copy.empty());
        const std::optional<blockio::BackingFile> backing = blockio::LoopBackingOf("/sys", node.st_rdev);
        ASSERT_TRUE(backing.has_value());
        const int look = blockio::LookAtLoopFile(backing->path, *file);
        EXPECT_EQ(look >= 0, c.looked) << backing->path;
        if (look >= 0) ::close(look);
        const std::vector<uint8_t> expected = ReadFileBytes(copy, kMiB, 512);
        // Any read of what now stands at the name is seen.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        const DescriptorCloser watchCloser{watch};
        ASSERT_GE(::inotify_add_watch(watch, copy.c_str(), IN_ACCESS), 0);

        std::vector<uint8_t> buffer(512);
        const blockio::ReadResult r = blockio::ReadPastCaches(opened.fd, buffer.data(), buffer.size(), kMiB);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.bytes, buffer.size());
        EXPECT_EQ(buffer, expected);
        if (c.looked) continue;
        alignas(struct inotify_event) char events[4096];
        EXPECT_LT(::read(watch, events, sizeof events), 0) << "what stands at the file's name was read";
    }
}

}  // namespace
