// A fake machine with three disks for describing disks end to end:
//   disk0 loop0    8 MiB exFAT "CAMERA" without a table, backed by /images/camera.img
//   disk1 nvme0n1 32 MiB GPT: s1 FAT32 "EFI" (8 MiB at 1 MiB), s2 NTFS "Windows"
//                 (20 MiB at 9 MiB, mounted on /mnt/windows)
//   disk2 sdb     16 MiB removable USB stick, MBR: s1 FAT32 "USBSTICK" (15 MiB at 1 MiB,
//                 mounted on "/media/usb stick")
// and devices the catalog leaves out: a loop device without backing file, a
// hidden NVMe namespace, zram0 and sr0.
#pragma once

#include "FakeDiskTree.h"

namespace sample {

constexpr const char* kNvmeDiskGuid = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
constexpr const char* kEfiPartitionGuid = "21EC2020-3AEA-1069-A2DD-08002B30309D";
constexpr const char* kWindowsPartitionGuid = "B6FA30E4-2D2C-4B1E-9E5A-3C4D5E6F7A8B";

// Builds the tree and the disk images below root; false when a tool failed.
bool MakeSampleDisks(CFakeDiskTree& tree, const std::string& scratchDir);

}  // namespace sample
