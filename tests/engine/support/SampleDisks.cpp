/*
 * Registers a fake machine's disks, partitions, attributes, udev data and mount lines on a disk
 * tree, and writes disk images at the tree's device nodes with external tools. MakeSampleDisks
 * adds two bare devices and then builds the camera, NVMe and USB-stick parts in that order. Each
 * part registers its entries before it writes images, and its && chain stops at the first failing
 * step. CSampleMachine runs all of this once in its constructor and keeps the result as its ready
 * flag.
 */
#include "SampleDisks.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace sample {
namespace {

constexpr uint64_t kMiB = 1024 * 1024;

bool MakeCamera(CFakeDiskTree& tree)
{
    tree.AddDisk("loop0", "devices/virtual/block", "7:0", 8 * kMiB);
    tree.SetAttribute("loop0", "loop/backing_file", "/images/camera.img");
    tree.AddDisk("loop1", "devices/virtual/block", "7:1", 8 * kMiB);  // detached: no backing file
    const std::string node = tree.Node("loop0");
    // The exFAT volume fills the whole loop device with no partition table, and tune.exfat then
    // gives it a fixed volume serial.
    return MakeFileSystemImage(node, "exfat", 8 * kMiB, "CAMERA") && RunTool({"tune.exfat", "-I", "0x0BADCAFE", node});
}

bool MakeNvme(CFakeDiskTree& tree, const std::string& scratch)
{
    const std::string dir = "devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
    tree.AddDisk("nvme0n1", dir, "259:0", 32 * kMiB);
    tree.SetAttribute("nvme0n1", "device/model", "Samsung SSD 970 EVO 500GB");
    tree.SetAttribute("nvme0n1", "device/firmware_rev", "2B2QEXE7");
    tree.AddPartition("nvme0n1", "nvme0n1p1", 1, "259:1");
    tree.AddPartition("nvme0n1", "nvme0n1p2", 2, "259:2");
    tree.AddDisk("nvme1n1", dir, "259:3", 32 * kMiB);
    tree.SetAttribute("nvme1n1", "hidden", "1");
    tree.AddMountLine("40 28 259:2 / /mnt/windows rw,relatime shared:5 - ntfs3 /dev/nvme0n1p2 rw");

    const std::string node = tree.Node("nvme0n1");
    // Starts and sizes count 512-byte sectors: 2048 and 16384 put the EFI partition at 1 MiB for 8
    // MiB, and 18432 and 40960 put the Windows one at 9 MiB for 20 MiB, ending at 29 MiB inside
    // the 32 MiB disk.
    const std::string table =
        std::string("label: gpt\nlabel-id: ") + kNvmeDiskGuid + "\n" +
        "start=2048, size=16384, type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B, uuid=" + kEfiPartitionGuid +
        ", name=\"EFI system\"\n" +
        "start=18432, size=40960, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, uuid=" + kWindowsPartitionGuid +
        ", name=\"Basic data\"\n";
    const std::string efi = scratch + "/efi.img", windows = scratch + "/windows.img";
    // Each file system is made in its own scratch file and spliced into the disk at its
    // partition's start (1 MiB and 9 MiB), so the offsets must follow the table above.
    return MakeSparseFile(node, 32 * kMiB) && PartitionImage(node, table) && MakeSparseFile(efi, 8 * kMiB) &&
           RunTool({"mkfs.vfat", "-F", "32", "-n", "EFI", "-i", "1234ABCD", efi}) &&
           MakeFileSystemImage(windows, "ntfs", 20 * kMiB, "Windows") &&
           RunTool({"ntfslabel", "--new-serial=0123456789ABCDEF", windows}) && SpliceFile(efi, node, 1 * kMiB) &&
           SpliceFile(windows, node, 9 * kMiB);
}

bool MakeUsbStick(CFakeDiskTree& tree, const std::string& scratch)
{
    tree.AddDisk("sdb", "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block", "8:16",
                 16 * kMiB);
    tree.SetAttribute("sdb", "removable", "1");
    tree.SetAttribute("sdb", "device/vendor", "SanDisk ");
    tree.SetAttribute("sdb", "device/model", "Cruzer Blade    ");
    tree.SetAttribute("sdb", "device/rev", "1.00");
    tree.AddPartition("sdb", "sdb1", 1, "8:17");
    // The udev record and the mount line keep the escaped forms the system writes: \x20 for a
    // space in udev data and \040 for the space in "/media/usb stick".
    tree.SetUdev("8:16", "E:ID_BUS=usb\nE:ID_VENDOR_ENC=SanDisk\\x20Corp\\x20\nE:ID_SERIAL_SHORT=4C530001");
    tree.AddMountLine("41 28 8:17 / /media/usb\\040stick rw,nosuid - vfat /dev/sdb1 rw");

    const std::string node = tree.Node("sdb");
    const std::string stick = scratch + "/stick.img";
    // One FAT32 partition (type c) starting at sector 2048 (1 MiB) for 30720 sectors (15 MiB),
    // matching the 15 MiB stick image spliced at 1 MiB.
    return MakeSparseFile(node, 16 * kMiB) &&
           PartitionImage(node, "label: dos\nlabel-id: 0xCAFEF00D\nstart=2048, size=30720, type=c\n") &&
           MakeSparseFile(stick, 15 * kMiB) &&
           RunTool({"mkfs.vfat", "-F", "32", "-n", "USBSTICK", "-i", "0000BEEF", stick}) &&
           SpliceFile(stick, node, 1 * kMiB);
}

}  // namespace

bool MakeSampleDisks(CFakeDiskTree& tree, const std::string& scratchDir)
{
    // zram0 and sr0 only get tree entries; no step writes an image at their nodes.
    tree.AddDisk("zram0", "devices/virtual/block", "252:0", 64 * kMiB);
    tree.AddDisk("sr0", "devices/pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0/block", "11:0", 64 * kMiB);
    return MakeCamera(tree) && MakeNvme(tree, scratchDir) && MakeUsbStick(tree, scratchDir);
}

// m_tree is built from m_dir, and m_ready from both, so these members must stay declared in that
// order.
CSampleMachine::CSampleMachine() : m_tree(m_dir.File("tree")), m_ready(MakeSampleDisks(m_tree, m_dir.Path())) {}

std::unique_ptr<CSampleMachine> CSampleMachineTest::s_machine;

}  // namespace sample

// Reports the device holding the file (st_dev), not a device the path itself names; a file on
// major 8, minor 1 gives "8:1".
std::string DevNumberOfPath(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::string();
    return std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
}
