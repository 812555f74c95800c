#include "diskarb/MediumIdentity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "DiskImageTools.h"
#include "FakeDiskTree.h"

namespace {

// A loop device with one partition, as sysfs shows it, reading image.
void AddLoopDisk(CFakeDiskTree& tree, const std::string& image)
{
    tree.AddDisk("loop7", "devices/virtual/block", "7:7", 0x800000);  // 8 MiB
    tree.SetAttribute("loop7", "diskseq", "41");
    tree.SetAttribute("loop7", "loop/backing_file", image);
    tree.AddPartition("loop7", "loop7p1", 1, "259:3");
    tree.SetAttribute("loop7", "loop7p1/start", "2048");
    tree.SetAttribute("loop7", "loop7p1/size", "4096");
}

// What the fake loop device tells of its file, as LOOP_GET_STATUS64 would.
struct tagToldFile {
    std::optional<blockio::NodeIdentity> file;
};

struct tagMediumCase {
    const char* why;
    std::function<void(CFakeDiskTree&, const CTestFolder&, tagToldFile&)> change;
    bool diskSame;
    bool partitionSame;
};

blockio::NodeIdentity FileOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return blockio::NodeIdentity{};
    return blockio::NodeIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

// A device number is handed on to the next medium at its node: what tells
// them apart is what changes with the medium, and only that. The engine
// compares the identity texts (a listed drive against its node now, a chosen
// drive against the rows of a new listing), so the texts are what is compared.
// A loop device's file is what the device tells, whatever its name shows.
TEST(MediumIdentity, ChangesWithTheMediumAndNothingElse)
{
    // clang-format off
    const tagMediumCase kCases[] = {
        {"nothing changed", [](CFakeDiskTree&, const CTestFolder&, tagToldFile&) {}, true, true},
        {"attached again: the kernel's sequence number is new",
         [](CFakeDiskTree& t, const CTestFolder&, tagToldFile&) { t.SetAttribute("loop7", "diskseq", "42"); }, false, false},
        {"another image behind the same node",
         [](CFakeDiskTree&, const CTestFolder& d, tagToldFile& told) { told.file = FileOf(d.File("b.img")); }, false, true},
        {"the same image under another name",
         [](CFakeDiskTree& t, const CTestFolder& d, tagToldFile&) { t.SetAttribute("loop7", "loop/backing_file", d.File("a-link.img")); }, true, true},
        {"the image removed, another file's name shown: the device reads the same file",
         [](CFakeDiskTree& t, const CTestFolder& d, tagToldFile&) { t.SetAttribute("loop7", "loop/backing_file", d.File("b.img")); }, true, true},
        {"the device no longer tells its file",
         [](CFakeDiskTree&, const CTestFolder&, tagToldFile& told) { told.file.reset(); }, false, true},
        {"the disk's size changed",
         [](CFakeDiskTree& t, const CTestFolder&, tagToldFile&) { t.SetAttribute("loop7", "size", "8192"); }, false, true},
        {"the partition starts elsewhere",
         [](CFakeDiskTree& t, const CTestFolder&, tagToldFile&) { t.SetAttribute("loop7", "loop7p1/start", "4096"); }, true, false},
        {"the partition's size changed",
         [](CFakeDiskTree& t, const CTestFolder&, tagToldFile&) { t.SetAttribute("loop7", "loop7p1/size", "2048"); }, true, false},
    };
    // clang-format on
    for (const tagMediumCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder dir;
        std::ofstream(dir.File("a.img")) << "a";
        std::ofstream(dir.File("b.img")) << "b";
        ASSERT_EQ(::link(dir.File("a.img").c_str(), dir.File("a-link.img").c_str()), 0);
        CFakeDiskTree tree(dir.File("tree"));
        AddLoopDisk(tree, dir.File("a.img"));
        tagToldFile told{FileOf(dir.File("a.img"))};
        const diskarb::LoopFileAsk ask = [&told](uint64_t) { return told.file; };
        const std::string sysfs = tree.Roots().sysfs;
        const std::optional<std::string> disk = diskarb::BlockDeviceIdentity(sysfs, 7, 7, ask);
        const std::optional<std::string> partition = diskarb::BlockDeviceIdentity(sysfs, 259, 3, ask);
        ASSERT_TRUE(disk && partition);
        EXPECT_NE(*disk, *partition);

        c.change(tree, dir, told);
        EXPECT_EQ(diskarb::BlockDeviceIdentity(sysfs, 7, 7, ask) == disk, c.diskSame) << *disk;
        EXPECT_EQ(diskarb::BlockDeviceIdentity(sysfs, 259, 3, ask) == partition, c.partitionSame) << *partition;
    }
}

// As root, a loop device's medium is the file the device reads, told by the
// device: its owner may delete the file (the device keeps it) and put a link
// or another file at the kernel's "… (deleted)" name; the disk is the same
// disk all the while, from its node as from an open descriptor.
TEST(MediumIdentity, ALoopDevicesFileIsWhatTheDeviceTellsNotWhatItsNameLeadsTo)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    enum class eAtName { Kept, Link, Copy };
    struct tagCase {
        const char* name;
        eAtName at;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"the file as attached", eAtName::Kept},
        {"the file deleted, a link to another file at its name", eAtName::Link},
        {"the file deleted, another file at its name", eAtName::Copy},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CTestFolder dir;
        const std::string image = dir.File("disk.img"), other = dir.File("other.img");
        ASSERT_TRUE(MakeSparseFile(image, 0x100000) && MakeSparseFile(other, 0x100000));  // 1 MiB each
        CAttachedLoop loop(image);
        if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
        const int fd = ::open(loop.Node().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat node {};
        ASSERT_EQ(::fstat(fd, &node), 0);
        const std::optional<std::string> before = diskarb::MediumIdentity(fd);
        ASSERT_TRUE(before.has_value());
        EXPECT_EQ(diskarb::BlockDeviceIdentity("/sys", major(node.st_rdev), minor(node.st_rdev)), before)
            << "the node and its descriptor tell the same disk";

        if (c.at != eAtName::Kept) {
            ASSERT_EQ(::unlink(image.c_str()), 0);
            const std::string named = image + " (deleted)";
            const int put =
                c.at == eAtName::Link ? ::symlink(other.c_str(), named.c_str()) : ::link(other.c_str(), named.c_str());
            ASSERT_EQ(put, 0) << named;
        }
        EXPECT_EQ(diskarb::MediumIdentity(fd), before);
        EXPECT_EQ(diskarb::BlockDeviceIdentity("/sys", major(node.st_rdev), minor(node.st_rdev)), before);
        ::close(fd);
    }
}

TEST(MediumIdentity, ADeviceSysfsDoesNotShowHasNone)
{
    CTestFolder dir;
    CFakeDiskTree tree(dir.File("tree"));
    EXPECT_EQ(diskarb::BlockDeviceIdentity(tree.Roots().sysfs, 7, 7), std::nullopt);
}

// An image file is known by its file, whatever its size: a cut image is
// still the image, told by the read record instead.
TEST(MediumIdentity, AnImageIsKnownByItsFile)
{
    CTestFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("a.img"), 0, std::vector<uint8_t>(4096, 1)));
    ASSERT_TRUE(WriteFileBytes(dir.File("b.img"), 0, std::vector<uint8_t>(4096, 1)));
    const int a = ::open(dir.File("a.img").c_str(), O_RDONLY | O_CLOEXEC);
    const int b = ::open(dir.File("b.img").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const std::optional<std::string> before = diskarb::MediumIdentity(a);
    ASSERT_TRUE(before);
    ASSERT_EQ(::truncate(dir.File("a.img").c_str(), 512), 0);
    EXPECT_EQ(diskarb::MediumIdentity(a), before);
    EXPECT_NE(diskarb::MediumIdentity(b), before);
    EXPECT_EQ(diskarb::MediumIdentity(-1), std::nullopt);
    ::close(a);
    ::close(b);
}
