#include "diskarb/MediumIdentity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>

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

struct tagMediumCase {
    const char* why;
    std::function<void(CFakeDiskTree&, const CTestFolder&)> change;
    bool diskSame;
    bool partitionSame;
};

}  // namespace

// A device number is handed on to the next medium at its node: what tells
// them apart is what changes with the medium, and only that. The engine
// compares the identity texts (a listed drive against its node now, a chosen
// drive against the rows of a new listing), so the texts are what is compared.
TEST(MediumIdentity, ChangesWithTheMediumAndNothingElse)
{
    // clang-format off
    const tagMediumCase kCases[] = {
        {"nothing changed", [](CFakeDiskTree&, const CTestFolder&) {}, true, true},
        {"attached again: the kernel's sequence number is new",
         [](CFakeDiskTree& t, const CTestFolder&) { t.SetAttribute("loop7", "diskseq", "42"); }, false, false},
        {"another image behind the same node",
         [](CFakeDiskTree& t, const CTestFolder& d) { t.SetAttribute("loop7", "loop/backing_file", d.File("b.img")); }, false, true},
        {"the same image under another name",
         [](CFakeDiskTree& t, const CTestFolder& d) { t.SetAttribute("loop7", "loop/backing_file", d.File("a-link.img")); }, true, true},
        {"the image removed",
         [](CFakeDiskTree& t, const CTestFolder& d) { t.SetAttribute("loop7", "loop/backing_file", d.File("a.img") + " (deleted)"); }, false, true},
        {"the disk's size changed",
         [](CFakeDiskTree& t, const CTestFolder&) { t.SetAttribute("loop7", "size", "8192"); }, false, true},
        {"the partition starts elsewhere",
         [](CFakeDiskTree& t, const CTestFolder&) { t.SetAttribute("loop7", "loop7p1/start", "4096"); }, true, false},
        {"the partition's size changed",
         [](CFakeDiskTree& t, const CTestFolder&) { t.SetAttribute("loop7", "loop7p1/size", "2048"); }, true, false},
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
        const std::string sysfs = tree.Roots().sysfs;
        const std::optional<std::string> disk = diskarb::BlockDeviceIdentity(sysfs, 7, 7);
        const std::optional<std::string> partition = diskarb::BlockDeviceIdentity(sysfs, 259, 3);
        ASSERT_TRUE(disk && partition);
        EXPECT_NE(*disk, *partition);

        c.change(tree, dir);
        EXPECT_EQ(diskarb::BlockDeviceIdentity(sysfs, 7, 7) == disk, c.diskSame) << *disk;
        EXPECT_EQ(diskarb::BlockDeviceIdentity(sysfs, 259, 3) == partition, c.partitionSame) << *partition;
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
