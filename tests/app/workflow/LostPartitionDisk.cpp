#include "LostPartitionDisk.h"

#include <vector>

#include "DiskImageTools.h"
#include "ImageDiskScan.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kSectorBytes = 512;
constexpr uint64_t kMbrTableOffset = 446;
constexpr size_t kMbrTableBytes = 64;

}  // namespace

bool MakeLostPartitionDisk(const CTestFolder& folder, tagLostPartitionDisk& disk)
{
    disk.path = folder.File("lost.img");
    const std::string fat = folder.File("lost-fat32.img");
    const std::string exfat = folder.File("lost-exfat.img");
    const std::vector<std::string> files = {
        folder.Write("plan.txt", PatternFiller(4000, 'p')),
        folder.Write("photo.bin", PatternFiller(60000, 'f')),
        folder.Write("list.txt", PatternFiller(7000, 'l')),
        "::",
    };
    const std::string script = "label: dos\n"
                               "start=2048, size=81920, type=c\n"
                               "start=86016, size=32768, type=7\n";
    if (!MakeSparseFile(disk.path, 80 * kMiB) || !PartitionImage(disk.path, script) ||
        !MakeFat32Image(fat, 40 * kMiB, 512, 1) || !RunMtool("mcopy", fat, files) ||
        !SpliceFile(fat, disk.path, tagLostPartitionDisk::kFat32StartSector * kSectorBytes) ||
        !MakeFileSystemImage(exfat, "exfat", 16 * kMiB, "Photos") ||
        !SpliceFile(exfat, disk.path, tagLostPartitionDisk::kExfatStartSector * kSectorBytes))
        return false;
    // The table goes; the boot code and the signature stay.
    return WriteFileBytes(disk.path, kMbrTableOffset, std::vector<uint8_t>(kMbrTableBytes, 0));
}
