/*
 * Checks CDiskCatalog against a sample machine's tree, against image files listed in
 * TOLVAREC_DISK_IMAGES, and against the running machine. Render turns a DiskDescription into fixed
 * lines with the tree's root shown as <root>, so each expected string stays the same whatever
 * temporary folder holds the tree. Whole disks are named diskN: the machine's own disks first,
 * then loop devices, then images. Slices are named diskNsM, and /dev/ may be put before either
 * form. CatalogRoots::System reads the image list again and opens it again at each call. Each
 * catalog built from those roots reads the images through the descriptors opened then, not through
 * their names.
 */
#include "diskarb/DiskCatalog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>

#include "DiskImageTools.h"
#include "FakeDiskTree.h"
#include "HeldFolderWithAStrayName.h"
#include "NobodyHome.h"
#include "OpenDescriptors.h"
#include "PartitionTable.h"
#include "SampleDisks.h"
#include "ScopedEnv.h"
#include "TestFolder.h"
#include "vessgrid/vessgrid.h"

using namespace diskarb;

namespace {

// Unsigned, unlike the int64_t fields of DiskDescription, so each comparison with a size or offset
// field below casts a product of it.
constexpr uint64_t kMiB = 1024 * 1024;

// One line per field, identifiers in GUID text, the tree's root shown as <root>.
std::string Render(const DiskDescription& d, const std::string& root)
{
    // The field order and separators set the text of every expected string in this file; an empty
    // field shows as nothing between its separators, as in "volume  |  |  | ".
    std::ostringstream o;
    o << "name " << d.bsdName << " node " << d.nodePath << " unit " << d.bsdUnit << " dev " << d.bsdMajor << ":"
      << d.bsdMinor << " partition " << d.partitionNumber << "\n"
      << "base " << d.mediaBaseOffsetBytes << " size " << d.mediaSizeBytes << " block " << d.mediaBlockSizeBytes << "\n"
      << "whole " << d.mediaWhole << " leaf " << d.mediaLeaf << " writable " << d.mediaWritable << " ejectable "
      << d.mediaEjectable << " internal " << d.deviceInternal << " mountable " << d.volumeMountable << "\n"
      << "content " << d.mediaContent << " | media " << d.mediaName << "\n"
      << "device " << d.deviceProtocol << " | " << d.deviceVendor << " | " << d.deviceModel << " | " << d.deviceRevision
      << " | " << d.devicePath << "\n"
      << "volume " << d.volumeKind << " | " << d.volumeType << " | " << d.volumeName << " | " << d.volumePath << "\n"
      << "ids " << GuidText(d.mediaUuid) << " " << GuidText(d.volumeUuid) << " " << GuidText(d.deviceGuid) << "\n";
    std::string text = o.str();
    // Searches again from the start after each replacement and stops once the root no longer
    // occurs, so every occurrence is replaced, the node path and the device path alike.
    for (size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "<root>");
    return text;
}

class SampleMachine : public sample::CSampleMachineTest {
protected:
    std::string Describe(const std::string& name) const
    {
        // A fresh catalog is built from the tree at every call; an undescribed name renders as
        // "none", so a failure shows as a text difference.
        std::optional<DiskDescription> d = CDiskCatalog(Tree().Roots()).Describe(name);
        return d ? Render(*d, Root()) : "none";
    }
};

const char* const kZeroId = "00000000-0000-0000-0000-000000000000";

TEST_F(SampleMachine, ListsScannableDisksInNameOrder)
{
    // The sample's disks are nvme0n1, sdb and loop0, numbered in that order.
    EXPECT_EQ(CDiskCatalog(Tree().Roots()).ListWholeDisks(), (std::vector<std::string>{"disk0", "disk1", "disk2"}));
}

// The volume of a disk without a table is the disk's slice 0, from its first
// sector; the disk itself is described as any other.
TEST_F(SampleMachine, DescribesLoopDeviceHoldingAVolume)
{
    const std::string device = "device Virtual Interface |  | camera.img |  | <root>/sys/devices/virtual/block/loop0\n";
    // The whole loop device carries no volume and is not mountable, while its slice 0 has an empty
    // node and carries the exFAT volume over the same 8388608 bytes (8 MiB) from offset 0.
    EXPECT_EQ(Describe("disk2"),
              "name disk2 node <root>/dev/loop0 unit 2 dev 7:0 partition -1\n"
              "base 0 size 8388608 block 512\n"
              "whole 1 leaf 0 writable 1 ejectable 0 internal 0 mountable 0\n"
              "content  | media camera.img\n" +
                  device + "volume  |  |  | \n" + "ids " + kZeroId + " " + kZeroId + " " + kZeroId + "\n");
    EXPECT_EQ(Describe("disk2s0"),
              "name disk2s0 node  unit 2 dev 7:0 partition 0\n"
              "base 0 size 8388608 block 512\n"
              "whole 0 leaf 1 writable 1 ejectable 0 internal 0 mountable 1\n"
              "content  | media \n" +
                  device + "volume exfat | ExFAT | CAMERA | \n" + "ids " + kZeroId +
                  " 0BADCAFE-0000-0000-0000-000000000000 " + kZeroId + "\n");
}

TEST_F(SampleMachine, DescribesNvmeDiskAndItsSlices)
{
    const std::string nvme = "<root>/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1";
    const std::string device = "device PCI-Express |  | Samsung SSD 970 EVO 500GB | 2B2QEXE7 | " + nvme + "\n";
    // Only the GUID-table disk carries a device GUID, and each of its slices repeats it as their
    // last id.
    EXPECT_EQ(Describe("disk0"),
              "name disk0 node <root>/dev/nvme0n1 unit 0 dev 259:0 partition -1\n"
              "base 0 size 33554432 block 512\n"
              "whole 1 leaf 0 writable 1 ejectable 0 internal 1 mountable 0\n"
              "content GUID_partition_scheme | media Samsung SSD 970 EVO 500GB\n" +
                  device + "volume  |  |  | \n" + "ids " + kZeroId + " " + kZeroId + " " + sample::kNvmeDiskGuid +
                  "\n");
    // Base 1048576 is sector 2048 of 512 bytes; size 8388608 is 8 MiB.
    EXPECT_EQ(Describe("disk0s1"),
              "name disk0s1 node <root>/dev/nvme0n1p1 unit 0 dev 259:1 partition 1\n"
              "base 1048576 size 8388608 block 512\n"
              "whole 0 leaf 1 writable 1 ejectable 0 internal 1 mountable 1\n"
              "content C12A7328-F81F-11D2-BA4B-00A0C93EC93B | media EFI system\n" +
                  device + "volume msdos | MS-DOS (FAT32) | EFI | \n" + "ids " + sample::kEfiPartitionGuid +
                  " 1234ABCD-0000-0000-0000-000000000000 " + sample::kNvmeDiskGuid + "\n");
    // Base 9437184 = 1 MiB + 8 MiB, so slice 2 starts where slice 1 ends. Its volumePath
    // /mnt/windows is the only mount point the sample gives.
    EXPECT_EQ(Describe("/dev/disk0s2"),
              "name disk0s2 node <root>/dev/nvme0n1p2 unit 0 dev 259:2 partition 2\n"
              "base 9437184 size 20971520 block 512\n"
              "whole 0 leaf 1 writable 1 ejectable 0 internal 1 mountable 1\n"
              "content EBD0A0A2-B9E5-4433-87C0-68B6B72699C7 | media Basic data\n" +
                  device + "volume ntfs | NTFS | Windows | /mnt/windows\n" + "ids " + sample::kWindowsPartitionGuid +
                  " 89ABCDEF-4567-0123-0000-000000000000 " + sample::kNvmeDiskGuid + "\n");
}

TEST_F(SampleMachine, SlicesOfADiskAreDescribedAsEachAlone)
{
    CDiskCatalog catalog(Tree().Roots());
    // Each slice's description must match, field for field, what Describe gives for that slice's
    // own name.
    std::vector<DiskDescription> slices = catalog.DescribeSlices("/dev/disk0", 32);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(Render(slices[0], Root()), Describe("disk0s1"));
    EXPECT_EQ(Render(slices[1], Root()), Describe("disk0s2"));
    // The second argument is a limit on partition numbers: with 2, partition 1 is kept and
    // partition 2 is not.
    EXPECT_EQ(catalog.DescribeSlices("disk0", 2).size(), 1u);  // numbers below the limit only
    // A slice's name and a disk that does not exist both give an empty list, not an error.
    EXPECT_TRUE(catalog.DescribeSlices("disk0s1", 32).empty());
    EXPECT_TRUE(catalog.DescribeSlices("disk9", 32).empty());
}

TEST_F(SampleMachine, DescribesRemovableUsbStick)
{
    const std::string device =
        "device USB | SanDisk | Cruzer Blade | 1.00 | <root>/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/"
        "2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb\n";
    const std::string deviceId = "CAFEF00D-0000-0000-0000-000000000000";
    // sdb is 8:16 and its first partition 8:17. The slice's 15728640 bytes (15 MiB) from 1 MiB end
    // at 16777216, the stick's full size.
    EXPECT_EQ(Describe("disk1"),
              "name disk1 node <root>/dev/sdb unit 1 dev 8:16 partition -1\n"
              "base 0 size 16777216 block 512\n"
              "whole 1 leaf 0 writable 1 ejectable 1 internal 0 mountable 0\n"
              "content FDisk_partition_scheme | media Cruzer Blade\n" +
                  device + "volume  |  |  | \n" + "ids " + kZeroId + " " + kZeroId + " " + deviceId + "\n");
    EXPECT_EQ(Describe("disk1s1"),
              "name disk1s1 node <root>/dev/sdb1 unit 1 dev 8:17 partition 1\n"
              "base 1048576 size 15728640 block 512\n"
              "whole 0 leaf 1 writable 1 ejectable 1 internal 0 mountable 1\n"
              "content Windows_FAT_32 | media \n" +
                  device + "volume msdos | MS-DOS (FAT32) | USBSTICK | /media/usb stick\n" + "ids " + kZeroId +
                  " 0000BEEF-0000-0000-0000-000000000000 " + deviceId + "\n");
}

TEST_F(SampleMachine, AcceptsOnlyWellFormedNamesOfExistingDisks)
{
    struct Case {
        const char* name;
        bool described;
        const char* node;  // below the tree's root; nullptr: no node
    };
    // clang-format off
    const Case kCases[] = {
        {"disk0", true, "/dev/nvme0n1"},
        {"/dev/disk1s1", true, "/dev/sdb1"},
        {"disk0s3", false, nullptr},  // no such slice
        {"disk3", false, nullptr},    // no such disk
        {"disk01", false, nullptr},   // a second name for disk1
        {"disk0s01", false, nullptr},
        {"disk", false, nullptr},
        {"disk0s", false, nullptr},
        {"disk0x", false, nullptr},
        {"disk0s2s1", false, nullptr},
        {"sdb", false, nullptr},
        {"/dev/disk-1", false, nullptr},
        {"disk99999999999", false, nullptr},
    };
    // clang-format on
    CDiskCatalog catalog(Tree().Roots());
    // Here a name is described exactly when NodeOf answers a node, which lies under the tree's
    // root.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(catalog.Describe(c.name).has_value(), c.described);
        EXPECT_EQ(catalog.NodeOf(c.name), c.node ? Root() + c.node : "");
    }
}

TEST_F(SampleMachine, VolumeOfAPathIsTheSliceThatHoldsIt)
{
    // Map the device of a folder of ours to the NTFS slice and mount it there.
    CTestFolder folder;
    // The device number of the test folder is linked to nvme0n1p2 in a second sample machine, so
    // the fixture's own tree is left as it was. The mount line follows mountinfo's fields: id,
    // parent, major:minor, root, mount point, options, "-", type, source and options.
    const std::string devNumber = DevNumberOfPath(folder.Path());
    sample::CSampleMachine own;
    ASSERT_TRUE(own.Ready());
    own.Tree().LinkDevNumber(devNumber, "nvme0n1", "nvme0n1p2");
    own.Tree().AddMountLine("50 28 " + devNumber + " / " + folder.Path() + " rw - ntfs3 /dev/nvme0n1p2 rw");

    // A path below the mount point that does not exist yet is still traced to the slice mounted
    // there.
    std::optional<DiskDescription> d =
        CDiskCatalog(own.Tree().Roots()).DescribeVolumeOfPath(folder.Path() + "/not/made/yet");
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->bsdName, "disk0s2");
    EXPECT_EQ(d->volumePath, folder.Path());
    // 9 MiB = 9437184, the base of disk0s2 shown above.
    EXPECT_EQ(d->mediaBaseOffsetBytes, 9 * static_cast<int64_t>(kMiB));
    EXPECT_EQ(d->volumeKind, "ntfs");
}

TEST_F(SampleMachine, VolumeOnAMappedDeviceIsTracedToItsPartition)
{
    CTestFolder folder;
    sample::CSampleMachine own;
    ASSERT_TRUE(own.Ready());
    // A mapped device of 15 MiB whose one slave is sdb1. The folder's device number is linked to
    // it with no partition, so the catalog must follow the slave to sdb1, which is disk1s1.
    own.Tree().AddDisk("dm-0", "devices/virtual/block", "253:0", 15 * kMiB);
    own.Tree().AddSlave("dm-0", "sdb", "sdb1");
    own.Tree().LinkDevNumber(DevNumberOfPath(folder.Path()), "dm-0", "");

    std::optional<DiskDescription> d = CDiskCatalog(own.Tree().Roots()).DescribeVolumeOfPath(folder.Path());
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->bsdName, "disk1s1");
}

TEST_F(SampleMachine, VolumeOnAnUnknownDeviceIsNotDescribed)
{
    CTestFolder tree;
    CFakeDiskTree fake(tree.File("tree"));  // empty: no device number leads anywhere
    EXPECT_FALSE(CDiskCatalog(fake.Roots()).DescribeVolumeOfPath("/").has_value());
    // The empty path is refused the same way as a path whose device leads nowhere.
    EXPECT_FALSE(CDiskCatalog(fake.Roots()).DescribeVolumeOfPath("").has_value());
}

TEST_F(SampleMachine, DiskImagesFollowTheDisks)
{
    CTestFolder dir;
    const std::string first = dir.File("first.img"), second = dir.File("second.img");
    ASSERT_TRUE(MakeSparseFile(first, 4 * kMiB));
    // The script makes one slice from sector 2048 over 4096 sectors, that is 1048576 and 2097152
    // bytes. Type 7 shows as Windows_NTFS content.
    ASSERT_TRUE(PartitionImage(first, "label: dos\nlabel-id: 0x01020304\nstart=2048, size=4096, type=7\n"));
    ASSERT_TRUE(MakeFileSystemImage(second, "fat32", 8 * kMiB, "SECOND"));
    CatalogRoots roots = Tree().Roots();
    roots.images = OpenDiskImages({first, dir.File("missing.img"), second});
    CDiskCatalog catalog(roots);

    // Three sample disks plus two images: the missing entry takes no number, so first is disk3 and
    // second disk4.
    EXPECT_EQ(catalog.ListWholeDisks().size(), 5u);
    EXPECT_EQ(catalog.NodeOf("disk3"), first);
    EXPECT_EQ(catalog.NodeOf("disk3s1"), "") << "a slice of an image has no node of its own";
    std::optional<DiskDescription> slice = catalog.Describe("disk3s1");
    ASSERT_TRUE(slice.has_value());
    EXPECT_EQ(slice->mediaBaseOffsetBytes, 1048576);
    EXPECT_EQ(slice->mediaSizeBytes, 2097152);
    EXPECT_EQ(slice->mediaContent, "Windows_NTFS");
    EXPECT_EQ(slice->deviceProtocol, "Virtual Interface");
    EXPECT_EQ(slice->deviceModel, "first.img");
    // Slices of images are described as not writable.
    EXPECT_FALSE(slice->mediaWritable);
    std::optional<DiskDescription> whole = catalog.Describe("disk4");
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->nodePath, second);
    EXPECT_EQ(whole->mediaBlockSizeBytes, 512);
    std::optional<DiskDescription> volume = catalog.Describe("disk4s0");
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(volume->volumeName, "SECOND");
}

// USB sticks, memory cards and copies of one partition hold a file system
// without a partition table: it is offered as the disk's one slice (0),
// from sector 0 over the whole disk, with its kind and label; the disk keeps
// its own name and no volume of its own.
TEST(DiskImages, AVolumeWithoutATableIsTheDisksOneSlice)
{
    struct Case {
        const char* kind;
        const char* volumeKind;
        const char* label;
    };
    // Each row gives the kind passed to MakeFileSystemImage, the volume kind the catalog must
    // report, and the label.
    const Case kCases[] = {{"fat32", "msdos", "STICK"}, {"exfat", "exfat", "CARD"}, {"ntfs", "ntfs", "COPY"}};
    CTestFolder dir;
    CFakeDiskTree tree(dir.File("tree"));
    CatalogRoots roots = tree.Roots();
    std::vector<std::string> images;
    for (const Case& c : kCases) {
        images.push_back(dir.File(std::string(c.kind) + ".img"));
        ASSERT_TRUE(MakeFileSystemImage(images.back(), c.kind, 40 * kMiB, c.label)) << c.kind;
    }
    const std::string table = dir.File("table.img");
    ASSERT_TRUE(MakeSparseFile(table, 4 * kMiB));
    ASSERT_TRUE(PartitionImage(table, "label: dos\nstart=2048, size=4096, type=c\n"));
    // The FAT32 image is put at 1 MiB of the table image, where slice 1 begins (2048 sectors of
    // 512 bytes), so that slice starts with a volume.
    ASSERT_TRUE(SpliceFile(images[0], table, kMiB));
    images.push_back(table);
    roots.images = OpenDiskImages(images);
    CDiskCatalog catalog(roots);

    // The fake tree holds no disks, so the three file-system images are disk0 to disk2 and the
    // table image is disk3.
    for (size_t i = 0; i < 3; ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.kind);
        const std::string disk = "disk" + std::to_string(i);
        std::vector<DiskDescription> slices = catalog.DescribeSlices(disk, 32);
        ASSERT_EQ(slices.size(), 1u);
        EXPECT_EQ(slices[0].bsdName, disk + "s0");
        EXPECT_EQ(slices[0].partitionNumber, 0);
        EXPECT_EQ(slices[0].mediaBaseOffsetBytes, 0);
        EXPECT_EQ(slices[0].mediaSizeBytes, static_cast<int64_t>(40 * kMiB));
        EXPECT_TRUE(slices[0].volumeMountable);
        EXPECT_EQ(slices[0].volumeKind, c.volumeKind);
        EXPECT_EQ(slices[0].volumeName, c.label);
        EXPECT_EQ(catalog.NodeOf(disk + "s0"), "") << "read through the disk, as every slice of an image";
        std::optional<DiskDescription> whole = catalog.Describe(disk);
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(whole->volumeName, "");
        EXPECT_FALSE(whole->volumeMountable);
        EXPECT_FALSE(whole->mediaLeaf);
        EXPECT_EQ(whole->deviceModel, std::string(c.kind) + ".img");
    }
    // A disk with a table has no slice 0, even when its first slice starts a volume.
    EXPECT_FALSE(catalog.Describe("disk3s0").has_value());
    std::vector<DiskDescription> slices = catalog.DescribeSlices("disk3", 32);
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].bsdName, "disk3s1");
}

// One loop device per installed package is common: the machine's own disks
// come first whatever their names, loop devices next, images last.
TEST(DiskNumbering, RealDisksComeBeforeLoopDevicesAndImages)
{
    CTestFolder dir;
    CFakeDiskTree tree(dir.File("tree"));
    // 34 loop devices plus sda, nvme0n1 and the image make 37 names, the last being disk36.
    constexpr int kLoops = 34;
    for (int n = 0; n < kLoops; ++n) {
        const std::string name = "loop" + std::to_string(n);
        tree.AddDisk(name, "devices/virtual/block", "7:" + std::to_string(n), kMiB);
        // Each loop device is given a backing file, as a loop device bound to a package image has.
        tree.SetAttribute(name, "loop/backing_file", "/var/lib/snaps/core_" + std::to_string(n) + ".snap");
    }
    tree.AddDisk("sda", "devices/pci0000:00/ata1/host0/block", "8:0", 64 * kMiB);
    tree.AddDisk("nvme0n1", "devices/pci0000:00/nvme/nvme0", "259:0", 128 * kMiB);
    const std::string image = dir.File("card.img");
    ASSERT_TRUE(MakeSparseFile(image, kMiB));
    CatalogRoots roots = tree.Roots();
    roots.images = OpenDiskImages({image});
    CDiskCatalog catalog(roots);

    const std::vector<std::string> names = catalog.ListWholeDisks();
    ASSERT_EQ(names.size(), kLoops + 3u);
    EXPECT_EQ(names.back(), "disk" + std::to_string(kLoops + 2));
    // nvme0n1 comes before sda, so the machine's disks here follow name order.
    EXPECT_EQ(catalog.NodeOf("disk0"), tree.Node("nvme0n1"));
    EXPECT_EQ(catalog.NodeOf("disk1"), tree.Node("sda"));
    EXPECT_EQ(catalog.NodeOf("disk2"), tree.Node("loop0"));
    // loop33 being the last loop shows loops follow their numbers, not their text: in text order
    // loop4 to loop9 would come after loop33.
    EXPECT_EQ(catalog.NodeOf("disk" + std::to_string(kLoops + 1)), tree.Node("loop33"));
    EXPECT_EQ(catalog.NodeOf("disk" + std::to_string(kLoops + 2)), image);
}

// An image is read through the file its name led to when it was opened:
// what the name was replaced by since (here a pipe, whose open would wait
// for ever) is never opened.
TEST(DiskImages, ImageReplacedAfterItsOpenIsNeverOpened)
{
    CTestFolder dir;
    CFakeDiskTree tree(dir.File("tree"));
    const std::string image = dir.File("card.img");
    ASSERT_TRUE(MakeFileSystemImage(image, "fat32", 8 * kMiB, "CARD"));
    CatalogRoots roots = tree.Roots();
    // The image is opened here, before its name is swapped for a pipe, so the catalog must read
    // through that descriptor.
    roots.images = OpenDiskImages({image});
    ASSERT_EQ(::unlink(image.c_str()), 0);
    ASSERT_EQ(::mkfifo(image.c_str(), 0600), 0);

    // Describe runs on its own thread, so a Describe that waits on the pipe shows up as the
    // 5-second timeout and not as a hung test.
    auto describing = std::async(std::launch::async, [&] { return CDiskCatalog(roots).Describe("disk0s0"); });
    if (describing.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // A non-blocking open for writing succeeds only while a reader has the pipe open; a
        // Describe waiting in its open is such a reader, and this open releases it.
        const int writer = ::open(image.c_str(), O_WRONLY | O_NONBLOCK);  // lets the open return
        describing.wait();
        if (writer >= 0) ::close(writer);
        FAIL() << "Describe waited on the pipe";
    }
    std::optional<DiskDescription> d = describing.get();
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->volumeName, "CARD");
}

// An image the catalog cannot offer is left out with one line on standard
// error that names it and says why, so a mistyped entry does not just vanish.
TEST(DiskImages, UnusableImagesAreSkippedWithTheirReason)
{
    struct Case {
        const char* why;
        const char* name;
        bool (*make)(const std::string& path);
        const char* reason;
        // Only the block-device case sets this; the other rows keep false.
        bool needsRoot = false;
    };
    // clang-format off
    const Case kCases[] = {
        {"missing path", "missing.img", [](const std::string&) { return true; }, "No such file or directory"},
        {"empty file", "empty.img", [](const std::string& p) { return MakeSparseFile(p, 0); }, "empty file"},
        {"folder", "folder.img", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; },
         "a folder, not a file"},
        {"pipe", "pipe.img", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
         "not a regular file"},
        // The first loop device, which opens even when nothing is bound to it;
        // making its node needs root.
        {"block device", "block.img",
         [](const std::string& p) { return ::mknod(p.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0; },
         "not a regular file", true},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        if (c.needsRoot && geteuid() != 0) continue;
        CTestFolder dir;
        CFakeDiskTree tree(dir.File("tree"));
        const std::string image = dir.File(c.name);
        ASSERT_TRUE(c.make(image));
        CatalogRoots roots = tree.Roots();
        roots.images = OpenDiskImages({image});
        const std::string log = dir.File("recovery.log");
        ASSERT_TRUE(GetTarskLogger()->Open(log.c_str(), 0));
        GetTarskLogger()->SetLevel(0, 1);
        testing::internal::CaptureStderr();
        // Both catalogs share one set of opened images, and the skip line must appear once across
        // both.
        CDiskCatalog catalog(roots);
        // The drive list is refreshed: the catalog is made again.
        CDiskCatalog again(roots);
        const std::string said = testing::internal::GetCapturedStderr();
        GetTarskLogger()->Close();
        EXPECT_TRUE(catalog.ListWholeDisks().empty());
        EXPECT_TRUE(again.ListWholeDisks().empty());
        // The same line must reach standard error and the log file opened above.
        const std::string line = "disk image " + image + " skipped: " + c.reason;
        EXPECT_EQ(said, line + "\n") << "once, not at every refresh";
        std::ifstream in(log);
        const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(logged.find(line), std::string::npos) << logged;
    }
}

// A file the user cannot read is not offered either, and is told once.
TEST(DiskImages, AnUnreadableImageIsToldOnce)
{
    CTestFolder folder;
    // The folder is open to all, so only the file's mode 0 keeps it from being read.
    chmod(folder.Path().c_str(), 0755);
    const std::string closed = folder.Write("closed.img", std::string(4096, '\0'));
    chmod(closed.c_str(), 0);
    CScopedEnv env;
    env.Set("TOLVAREC_DISK_IMAGES", closed.c_str());
    env.Set("PKEXEC_UID", nullptr);
    // Root reads any file: it refuses the images of the user who started it.
    env.Set("SUDO_UID", geteuid() == 0 ? "65534" : nullptr);
    testing::internal::CaptureStderr();
    // Two separate trees each take the image list from System(), yet only one skip line is
    // expected.
    for (int refresh = 0; refresh < 2; ++refresh) {
        CFakeDiskTree tree(folder.File("tree" + std::to_string(refresh)));
        CatalogRoots roots = tree.Roots();
        roots.images = CatalogRoots::System().images;
        EXPECT_TRUE(CDiskCatalog(roots).ListWholeDisks().empty());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "disk image " + closed + " skipped: Permission denied\n");
}

// The names of the images that opened.
std::vector<std::string> Opened(const DiskImages& images)
{
    // Null entries and entries that failed to open are left out, so a listed path that was never
    // made does not appear.
    std::vector<std::string> names;
    for (const std::shared_ptr<const CDiskImage>& image : images)
        if (image && image->IsOpen()) names.push_back(image->Name());
    return names;
}

TEST(CatalogRoots, ImagesComeFromTheEnvironment)
{
    CScopedEnv env;
    env.Set("SUDO_UID", nullptr);
    env.Set("PKEXEC_UID", nullptr);
    CTestFolder dir;
    const std::string a = dir.Write("a.img", "x");
    const std::string b = dir.Write("b c.img", "x");
    const std::string later = dir.File("later.img");
    // The list is split on ":": the empty entry between "::" is dropped, the space in "b c.img" is
    // kept, and later.img does not exist yet.
    env.Set("TOLVAREC_DISK_IMAGES", (a + "::" + b + ":" + later).c_str());
    EXPECT_EQ(Opened(CatalogRoots::System().images), (std::vector<std::string>{a, b}));
    dir.Write("later.img", "x");
    // System() reads the list again at each call, so the file made since is now opened.
    EXPECT_EQ(Opened(CatalogRoots::System().images), (std::vector<std::string>{a, b, later}))
        << "an image made after the list was read is offered at the next snapshot";
    env.Set("TOLVAREC_DISK_IMAGES", nullptr);
    EXPECT_TRUE(CatalogRoots::System().images.empty());
    // Unset, the list gives no images, and the sysfs root stays "/sys".
    EXPECT_EQ(CatalogRoots::System().sysfs, "/sys");
}

// sudo -E carries the list in: root opens only what the invoking user could.
TEST(CatalogRoots, AsRootOnlyImagesTheInvokingUserMayReadAreOffered)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    CTestFolder folder;
    chmod(folder.Path().c_str(), 0755);
    const std::string open = folder.Write("open.img", std::string(4096, '\0'));
    const std::string closed = folder.Write("closed.img", std::string(4096, '\0'));
    // The folder and the root-owned files are set so that uid 65534 can read open.img (0644) but
    // not closed.img (0600).
    chmod(open.c_str(), 0644);
    chmod(closed.c_str(), 0600);
    const std::string list = open + ":" + closed;
    struct Case {
        const char* why;
        const char* sudoUid;
        std::vector<std::string> offered;
    };
    // With SUDO_UID naming an ordinary user, only that user's readable image is offered. With
    // neither SUDO_UID nor PKEXEC_UID set, root is taken as logged in itself and gets both.
    const Case kCases[] = {
        {"for an ordinary user: their readable image only", "65534", {open}},
        {"root logged in itself: any", nullptr, {open, closed}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CScopedEnv env;
        env.Set("TOLVAREC_DISK_IMAGES", list.c_str());
        env.Set("PKEXEC_UID", nullptr);
        env.Set("SUDO_UID", c.sudoUid);
        EXPECT_EQ(Opened(CatalogRoots::System().images), c.offered);
    }
}

// Each snapshot opens the listed images for itself and closes them when it
// goes: an image nobody lists is not held open, a removed one is not listed
// again, and one that grew is measured at its new size.
TEST(CatalogRoots, EachSnapshotHoldsItsImagesForItsOwnLifeOnly)
{
    CScopedEnv env;
    env.Set("SUDO_UID", nullptr);
    env.Set("PKEXEC_UID", nullptr);
    CTestFolder dir;
    CFakeDiskTree tree(dir.File("tree"));
    const std::string image = dir.File("card.img");
    ASSERT_TRUE(MakeSparseFile(image, 4 * kMiB));
    const tagFileIdentity file = FileIdentityOf(image);
    env.Set("TOLVAREC_DISK_IMAGES", image.c_str());
    // Each call makes a new snapshot, with a fresh System() list and its own opens of the listed
    // images.
    auto snapshot = [&tree] {
        CatalogRoots roots = tree.Roots();
        roots.images = CatalogRoots::System().images;
        return std::make_unique<CDiskCatalog>(roots);
    };

    std::unique_ptr<CDiskCatalog> listing = snapshot();
    ASSERT_EQ(listing->ListWholeDisks().size(), 1u);
    // One descriptor on the file's identity while the snapshot lives; none once it is destroyed.
    EXPECT_EQ(DescriptorsOn(file), 1) << "the snapshot reads the image through its one open";
    listing.reset();
    EXPECT_EQ(DescriptorsOn(file), 0) << "no snapshot is left to read it";

    ASSERT_EQ(::truncate(image.c_str(), 6 * kMiB), 0);
    // The temporary snapshot is destroyed at the end of this statement, so no descriptor stays on
    // the file afterwards.
    const std::optional<DiskDescription> grown = snapshot()->Describe("disk0");
    ASSERT_TRUE(grown.has_value());
    EXPECT_EQ(grown->mediaSizeBytes, static_cast<int64_t>(6 * kMiB));

    ASSERT_EQ(::unlink(image.c_str()), 0);
    // The removed image's skip line is captured so it stays out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(snapshot()->ListWholeDisks().empty()) << "a removed image is not listed again";
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(DescriptorsOn(file), 0);
}

// An entry the user flips from their own image to a root-only one after it
// was checked: the snapshot that checked it describes and opens the checked
// file, a later one refuses the root-only file, and that is never read.
TEST(CatalogRoots, AsRootAnEntrySwappedAfterItsCheckIsNeverOpened)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    CNobodyHome home;
    ASSERT_TRUE(home.Made());
    const std::string mine = home.Home() + "/mine.img";
    const std::string secret = home.RootOnly() + "/secret.img";
    ASSERT_TRUE(MakeFileSystemImage(mine, "fat32", 8 * kMiB, "MINE"));
    ASSERT_TRUE(MakeFileSystemImage(secret, "fat32", 8 * kMiB, "SECRET"));
    chmod(mine.c_str(), 0644);
    const std::string entry = home.LinkInHome("disk.img", mine);
    ASSERT_FALSE(entry.empty());
    CScopedEnv env;
    env.Set("TOLVAREC_DISK_IMAGES", entry.c_str());
    CTestFolder treeFolder;
    CFakeDiskTree tree(treeFolder.File("tree"));
    CatalogRoots roots = tree.Roots();
    // System() opens the entry now, while it still links to mine.img; the swap below comes after
    // this open.
    roots.images = CatalogRoots::System().images;
    struct stat checked {};
    ASSERT_EQ(::stat(mine.c_str(), &checked), 0);

    ASSERT_EQ(::unlink(entry.c_str()), 0);
    ASSERT_EQ(::symlink(secret.c_str(), entry.c_str()), 0);
    // Built after the swap, the catalog still reads the descriptor opened at 988: the description
    // says MINE and the opened inode matches the one stat gave.
    const CDiskCatalog catalog(roots);
    const std::optional<DiskDescription> volume = catalog.Describe("disk0s0");
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(volume->volumeName, "MINE");
    const blockio::OpenedNode opened = catalog.OpenForReading("disk0", blockio::kAcceptFile);
    ASSERT_GE(opened.fd, 0);
    struct stat read {};
    EXPECT_EQ(::fstat(opened.fd, &read), 0);
    ::close(opened.fd);
    EXPECT_EQ(read.st_ino, checked.st_ino) << "the opened inode is the checked one";

    testing::internal::CaptureStderr();
    CatalogRoots later = tree.Roots();
    // A fresh System() call follows the new link to the root-only folder and refuses it, so the
    // list comes out empty.
    later.images = CatalogRoots::System().images;
    const CDiskCatalog relisted(later);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(relisted.ListWholeDisks().empty()) << "the root-only file is refused, not opened";
}

TEST(ThisMachine, VolumeOfAPathIsTheDeviceItLiesOn)
{
    CTestFolder folder;
    struct stat st {};
    ASSERT_EQ(stat(folder.Path().c_str(), &st), 0);
    std::optional<DiskDescription> d = CDiskCatalog().DescribeVolumeOfPath(folder.Path());
    if (!d) GTEST_SKIP() << "the temporary folder lies on no disk this machine lists (tmpfs, overlay)";
    struct stat node {};
    ASSERT_FALSE(d->nodePath.empty());
    ASSERT_EQ(stat(d->nodePath.c_str(), &node), 0);
    // The node the catalog names must be the very device holding the folder: its st_rdev equals
    // the folder's st_dev, and the major and minor numbers agree.
    EXPECT_EQ(node.st_rdev, st.st_dev) << d->bsdName << " " << d->nodePath;
    EXPECT_EQ(d->bsdMajor, static_cast<int64_t>(major(st.st_dev)));
    EXPECT_EQ(d->bsdMinor, static_cast<int64_t>(minor(st.st_dev)));
    ASSERT_FALSE(d->volumePath.empty());
    // The reported mount point must be a leading part of the folder's path.
    EXPECT_EQ(folder.Path().compare(0, d->volumePath.size(), d->volumePath), 0);
}

// A folder held open is described by its descriptor, not by a name that may
// lead elsewhere by then (here to a file system on no disk).
TEST(ThisMachine, VolumeOfAnOpenFolderIsThatOfItsDescriptor)
{
    CTestFolder folder;
    const std::optional<DiskDescription> expected = CDiskCatalog().DescribeVolumeOfPath(folder.Path());
    if (!expected) GTEST_SKIP() << "the temporary folder lies on no disk this machine lists (tmpfs, overlay)";
    // HeldPath names the folder through its open descriptor, while the folder's name is made to
    // lead to /proc. The description must still match that of the folder itself.
    const CHeldFolderWithAStrayName held(folder, "/proc");
    ASSERT_TRUE(held.Made());
    const std::optional<DiskDescription> d = CDiskCatalog().DescribeVolumeOfPath(held.HeldPath());
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->bsdName, expected->bsdName);
    EXPECT_EQ(d->volumePath, expected->volumePath);
}

}  // namespace
