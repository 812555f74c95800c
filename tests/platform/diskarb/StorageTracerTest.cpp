#include "diskarb/StorageTracer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "DiskImageTools.h"
#include "FakeDiskTree.h"
#include "HeldFolderWithAStrayName.h"
#include "SampleDisks.h"

using namespace diskarb;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// Major 4095 is never handed out, so no number of the fake tree can be one
// of this machine's, which the tree also describes (the folder's own disk).
constexpr uint32_t kFake = 4095;

uint64_t Number(uint32_t minorNumber) { return makedev(kFake, minorNumber); }

std::string Text(uint32_t minorNumber) { return std::to_string(kFake) + ":" + std::to_string(minorNumber); }

uint64_t DevOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_dev) : 0;
}

blockio::NodeIdentity FileOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return blockio::NodeIdentity{};
    return blockio::NodeIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

void SetPartitionPlace(CFakeDiskTree& tree, const std::string& disk, const std::string& partition, uint64_t startBytes,
                       uint64_t sizeBytes)
{
    tree.SetAttribute(disk, partition + "/start", std::to_string(startBytes / 512));
    tree.SetAttribute(disk, partition + "/size", std::to_string(sizeBytes / 512));
}

// A machine with
//   tsd   64 MiB: tsd1 15 MiB at 1 MiB (/media/usb), tsd2 16 MiB at 16 MiB (/media/data)
//   tnv   32 MiB: tnv1 (/mnt/other)
//   tdm   a mapped device on tsd2 (/mnt/mapped)
//   tlo0  a loop device over scanned.img, its partition tlo0p1 at 1 MiB (/mnt/loop)
//   tlo1  a loop device over other.img (/mnt/otherimage)
//   tlo2  a loop device sysfs says reads scanned.img, which does not tell
//         its file (/mnt/untold)
//   tlo3  a loop device sysfs says reads other.img, which tells it reads
//         scanned.img: the name was taken by another file since (/mnt/renamed)
//   host  the disk of this test's own folder, where both images lie
// and tmpfs, NFS, sshfs and fuseblk (over tsd1) mounts.
class StorageTracerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_scannedImage = m_folder.File("scanned.img");
        m_otherImage = m_folder.File("other.img");
        ASSERT_TRUE(MakeSparseFile(m_scannedImage, 32 * kMiB) && MakeSparseFile(m_otherImage, 32 * kMiB));
        CFakeDiskTree& tree = m_tree;
        const std::string dir = "devices/pci0000:00/block";
        tree.AddDisk("tsd", dir, Text(16), 64 * kMiB);
        tree.AddPartition("tsd", "tsd1", 1, Text(17));
        SetPartitionPlace(tree, "tsd", "tsd1", 1 * kMiB, 15 * kMiB);
        tree.AddPartition("tsd", "tsd2", 2, Text(18));
        SetPartitionPlace(tree, "tsd", "tsd2", 16 * kMiB, 16 * kMiB);
        tree.AddDisk("tnv", dir, Text(32), 32 * kMiB);
        tree.AddPartition("tnv", "tnv1", 1, Text(33));
        SetPartitionPlace(tree, "tnv", "tnv1", 1 * kMiB, 30 * kMiB);
        tree.AddDisk("tdm", "devices/virtual/block", Text(48), 16 * kMiB);
        tree.AddSlave("tdm", "tsd", "tsd2");
        tree.AddDisk("tlo0", "devices/virtual/block", Text(64), 32 * kMiB);
        tree.SetAttribute("tlo0", "loop/backing_file", m_scannedImage);
        tree.SetAttribute("tlo0", "loop/offset", "0");
        tree.AddPartition("tlo0", "tlo0p1", 1, Text(65));
        SetPartitionPlace(tree, "tlo0", "tlo0p1", 1 * kMiB, 8 * kMiB);
        tree.AddDisk("tlo1", "devices/virtual/block", Text(80), 32 * kMiB);
        tree.SetAttribute("tlo1", "loop/backing_file", m_otherImage);
        tree.AddDisk("tlo2", "devices/virtual/block", Text(96), 32 * kMiB);
        tree.SetAttribute("tlo2", "loop/backing_file", m_scannedImage);
        tree.AddDisk("tlo3", "devices/virtual/block", Text(112), 32 * kMiB);
        tree.SetAttribute("tlo3", "loop/backing_file", m_otherImage);
        const std::string host = DevNumberOfPath(m_folder.Path());
        ASSERT_FALSE(host.empty());
        tree.AddDisk("host", "devices/virtual/block", host, 1024 * kMiB);
        tree.AddMountLine("1 0 " + host + " / / rw - ext4 /dev/host rw");
        tree.AddMountLine("40 1 " + Text(17) + " / /media/usb rw - vfat /dev/tsd1 rw");
        tree.AddMountLine("41 1 " + Text(18) + " / /media/data rw - ext4 /dev/tsd2 rw");
        tree.AddMountLine("42 1 " + Text(33) + " / /mnt/other rw - ext4 /dev/tnv1 rw");
        tree.AddMountLine("43 1 " + Text(48) + " / /mnt/mapped rw - ext4 /dev/mapper/vg-data rw");
        tree.AddMountLine("44 1 " + Text(65) + " / /mnt/loop rw - ext4 /dev/tlo0p1 rw");
        tree.AddMountLine("45 1 " + Text(80) + " / /mnt/otherimage rw - ext4 /dev/tlo1 rw");
        tree.AddMountLine("51 1 " + Text(96) + " / /mnt/untold rw - ext4 /dev/tlo2 rw");
        tree.AddMountLine("52 1 " + Text(112) + " / /mnt/renamed rw - ext4 /dev/tlo3 rw");
        tree.AddMountLine("46 1 0:45 / /run/user rw - tmpfs tmpfs rw");
        tree.AddMountLine("47 1 0:50 / /mnt/nfs rw - nfs4 server:/export rw");
        tree.AddMountLine("48 1 0:51 / /mnt/sshfs rw - fuse.sshfs user@host:/home rw");
        // ntfs-3g: the source names the block device.
        tree.AddMountLine("49 1 0:60 / /mnt/ntfs rw - fuseblk /dev/tsd1 rw");
    }

    // The files the fake loop devices tell, as their devices would.
    CStorageTracer Tracer() const
    {
        const blockio::NodeIdentity scanned = FileOf(m_scannedImage), other = FileOf(m_otherImage);
        return CStorageTracer(m_tree.Roots(), [=](uint64_t device) -> std::optional<blockio::NodeIdentity> {
            if (device == Number(64) || device == Number(112)) return scanned;
            if (device == Number(80)) return other;
            return std::nullopt;
        });
    }

    StorageTrace ScannedImage(uint64_t startBytes, uint64_t lengthBytes) const
    {
        const int fd = ::open(m_scannedImage.c_str(), O_RDONLY | O_CLOEXEC);
        const StorageTrace trace = Tracer().OfOpenNode(fd, startBytes, lengthBytes);
        if (fd >= 0) ::close(fd);
        return trace;
    }

    CTestFolder m_folder;
    CFakeDiskTree m_tree{m_folder.File("tree")};
    std::string m_scannedImage;
    std::string m_otherImage;
};

TEST_F(StorageTracerTest, TellsWhetherAFolderLiesOnTheScannedDrive)
{
    const CStorageTracer tracer = Tracer();
    const StorageTrace partition = tracer.OfBlockDevice(Number(16), 1 * kMiB, 15 * kMiB);
    const StorageTrace wholeDisk = tracer.OfBlockDevice(Number(16), 0, StorageExtent::kToTheEnd);
    const StorageTrace partitionNode = tracer.OfBlockDevice(Number(17), 0, 15 * kMiB);
    const StorageTrace image = ScannedImage(1 * kMiB, 8 * kMiB);
    const StorageTrace imageHost = tracer.OfBlockDevice(DevOf(m_otherImage), 0, StorageExtent::kToTheEnd);
    ASSERT_EQ(partition.kind, eStorageKind::kTraced);
    ASSERT_EQ(wholeDisk.kind, eStorageKind::kTraced);
    ASSERT_EQ(image.kind, eStorageKind::kTraced);

    // clang-format off
    const struct {
        const char* why;
        uint64_t device;  // the folder's st_dev
        const char* folder;  // where it is mounted, for the reader
        const StorageTrace& scanned;
        eStorageKind kind;
        bool same;
    } kCases[] = {
        {"the scanned partition", Number(17), "/media/usb/out", partition, eStorageKind::kTraced, true},
        {"the scanned partition, opened as a partition", Number(17), "/media/usb", partitionNode,
         eStorageKind::kTraced, true},
        {"another partition of the scanned disk", Number(18), "/media/data", partition, eStorageKind::kTraced, false},
        {"a partition of the scanned whole disk", Number(18), "/media/data", wholeDisk, eStorageKind::kTraced, true},
        {"another disk", Number(33), "/mnt/other/x", partition, eStorageKind::kTraced, false},
        {"a mapped device on another partition", Number(48), "/mnt/mapped", partition, eStorageKind::kTraced, false},
        {"a mapped device on the scanned whole disk", Number(48), "/mnt/mapped", wholeDisk, eStorageKind::kTraced,
         true},
        {"tmpfs", makedev(0, 45), "/run/user/1000", partition, eStorageKind::kNoBlockDevice, false},
        {"NFS", makedev(0, 50), "/mnt/nfs/share", partition, eStorageKind::kNoBlockDevice, false},
        {"FUSE without a block device", makedev(0, 51), "/mnt/sshfs", partition, eStorageKind::kNoBlockDevice, false},
        {"fuseblk over the scanned partition", makedev(0, 60), "/mnt/ntfs/Users", partition, eStorageKind::kTraced,
         true},
        {"a loop device over the scanned image", Number(65), "/mnt/loop", image, eStorageKind::kTraced, true},
        {"a loop device over another image", Number(80), "/mnt/otherimage", image, eStorageKind::kTraced, false},
        // Writes into a loop land in its image, and so on the disk holding the image.
        {"a loop device over an image on the scanned disk", Number(80), "/mnt/otherimage", imageHost,
         eStorageKind::kTraced, true},
        {"a loop device that does not tell its file", Number(96), "/mnt/untold", image, eStorageKind::kUnknown, false},
        {"a loop device over the scanned image, whose name now leads to another", Number(112), "/mnt/renamed", image,
         eStorageKind::kTraced, true},
        {"a device and a mount nobody knows", Number(99), "/mnt/gone", partition, eStorageKind::kUnknown, false},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        const StorageTrace folder = tracer.OfFileSystem(c.device);
        EXPECT_EQ(folder.kind, c.kind);
        EXPECT_EQ(SharesStorage(folder, c.scanned), c.same);
    }
}

// A folder held open is judged by its descriptor, not by a name that may
// lead elsewhere by then (here to a file system on no disk).
TEST_F(StorageTracerTest, AnOpenFolderIsJudgedByItsDescriptorNotItsName)
{
    struct stat proc {};
    ASSERT_EQ(::stat("/proc", &proc), 0);
    m_tree.AddMountLine("50 1 " + std::to_string(major(proc.st_dev)) + ":" + std::to_string(minor(proc.st_dev)) +
                        " / /proc rw - proc proc rw");
    const CHeldFolderWithAStrayName held(m_folder, "/proc");
    ASSERT_TRUE(held.Made());

    const CStorageTracer tracer = Tracer();
    const StorageTrace traced = tracer.OfPath(held.HeldPath());
    EXPECT_EQ(traced.kind, eStorageKind::kTraced);
    const StorageTrace hostDisk = tracer.OfBlockDevice(DevOf(m_folder.Path()), 0, StorageExtent::kToTheEnd);
    EXPECT_TRUE(SharesStorage(traced, hostDisk)) << "the folder lies on the disk of the test's folder";
}

// The machine's own mount table and sysfs, with or without udev data: a
// folder is never untraceable, an image in it is not the folder's drive,
// and the disk holding the folder is.
TEST(StorageTracerOnThisMachine, TellsTheFoldersDriveFromAnImageInIt)
{
    CTestFolder folder;
    const std::string image = folder.File("scanned.img");
    ASSERT_TRUE(MakeSparseFile(image, 1 * kMiB));
    const CStorageTracer tracer;
    const StorageTrace destination = tracer.OfPath(folder.File("recovered/not/made/yet"));
    ASSERT_NE(destination.kind, eStorageKind::kUnknown);

    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const StorageTrace scanned = tracer.OfOpenNode(fd, 0, StorageExtent::kToTheEnd);
    ::close(fd);
    ASSERT_EQ(scanned.kind, eStorageKind::kTraced);
    EXPECT_FALSE(SharesStorage(destination, scanned));

    if (destination.kind != eStorageKind::kTraced) GTEST_SKIP() << "the folder lies on no block device (tmpfs)";
    const StorageTrace disk = tracer.OfBlockDevice(destination.extents.front().device, 0, StorageExtent::kToTheEnd);
    EXPECT_TRUE(SharesStorage(destination, disk)) << "the disk that holds the folder";
}

}  // namespace
