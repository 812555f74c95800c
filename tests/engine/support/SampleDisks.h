// A fake machine with three disks for describing disks end to end:
//   disk0 nvme0n1 32 MiB GPT: s1 FAT32 "EFI" (8 MiB at 1 MiB), s2 NTFS "Windows"
//                 (20 MiB at 9 MiB, mounted on /mnt/windows)
//   disk1 sdb     16 MiB removable USB stick, MBR: s1 FAT32 "USBSTICK" (15 MiB at 1 MiB,
//                 mounted on "/media/usb stick")
//   disk2 loop0    8 MiB exFAT "CAMERA" without a table, backed by /images/camera.img
//                 (loop devices follow the machine's own disks)
// and devices the catalog leaves out: a loop device without backing file, a
// hidden NVMe namespace, zram0 and sr0.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DiskImageTools.h"
#include "FakeDiskTree.h"

namespace sample {

constexpr const char* kNvmeDiskGuid = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
constexpr const char* kEfiPartitionGuid = "21EC2020-3AEA-1069-A2DD-08002B30309D";
constexpr const char* kWindowsPartitionGuid = "B6FA30E4-2D2C-4B1E-9E5A-3C4D5E6F7A8B";

// Builds the tree and the disk images below root; false when a tool failed.
bool MakeSampleDisks(CFakeDiskTree& tree, const std::string& scratchDir);

// The sample machine in a temporary folder of its own.
class CSampleMachine {
public:
    CSampleMachine();
    bool Ready() const { return m_ready; }
    CFakeDiskTree& Tree() { return m_tree; }
    std::string Root() const { return m_dir.File("tree"); }

private:
    CTestFolder m_dir;
    CFakeDiskTree m_tree;
    bool m_ready;
};

// Tests of one suite share one sample machine, built once.
class CSampleMachineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_machine = std::make_unique<CSampleMachine>(); }
    static void TearDownTestSuite() { s_machine.reset(); }
    void SetUp() override { ASSERT_TRUE(s_machine->Ready()) << "the sample disks could not be made"; }

    static CFakeDiskTree& Tree() { return s_machine->Tree(); }
    static std::string Root() { return s_machine->Root(); }

private:
    static std::unique_ptr<CSampleMachine> s_machine;
};

}  // namespace sample

// "MAJ:MIN" of the device that holds path; empty when it cannot be read.
std::string DevNumberOfPath(const std::string& path);
