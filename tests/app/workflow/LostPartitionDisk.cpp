/*
 * Builds an MBR disk image holding a filled FAT32 volume and a filled NTFS volume at the sectors
 * the header names, then wipes the partition table so that only the formatted volumes remain to be
 * found. Every step is a tool run that reports success, and the first failure ends the build with
 * false, leaving in the folder whatever files were already written. The empty variant does the
 * same with one unfilled FAT32 volume.
 */
#include "LostPartitionDisk.h"

#include "DiskImageTools.h"
#include "ImageDiskScan.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kSectorBytes = 512;
constexpr uint64_t kMbrTableOffset = 446;
constexpr size_t kMbrTableBytes = 64;

const std::vector<tagLostPartitionFile> kFat32Files = {
    {"plan.txt", 4000, 'p'}, {"photo.bin", 60000, 'f'}, {"list.txt", 7000, 'l'}};
const std::vector<tagLostPartitionFile> kNtfsFiles = {{"notes.txt", 5000, 'n'}, {"movie.bin", 90000, 'm'}};

bool FillFat32(const CTestFolder& folder, const std::string& image)
{
    std::vector<std::string> args;
    for (const tagLostPartitionFile& f : kFat32Files)
        args.push_back(folder.Write(f.name, PatternFiller(f.sizeBytes, f.seed)));
    // mcopy takes all the host files first and the destination last, and "::" is the image's root,
    // so the three files go in with one run.
    args.push_back("::");
    return RunMtool("mcopy", image, args);
}

bool FillNtfs(const CTestFolder& folder, const std::string& image)
{
    // One ntfscp run per file, each copied under its own name; the loop stops at the first copy
    // that fails.
    for (const tagLostPartitionFile& f : kNtfsFiles)
        if (!RunTool({"ntfscp", image, folder.Write(f.name, PatternFiller(f.sizeBytes, f.seed)), f.name})) return false;
    return true;
}

// The table goes; the boot code and the signature stay.
bool ZeroTable(const std::string& disk)
{
    // 446 + 64 = 510: the zeros cover exactly the four 16-byte entries and stop just before the
    // two signature bytes.
    return WriteFileBytes(disk, kMbrTableOffset, std::vector<uint8_t>(kMbrTableBytes, 0));
}

}  // namespace

bool MakeLostPartitionDisk(const CTestFolder& folder, tagLostPartitionDisk& disk)
{
    disk.path = folder.File("lost.img");
    disk.files = {kFat32Files, kNtfsFiles};
    const std::string fat = folder.File("lost-fat32.img");
    const std::string ntfs = folder.File("lost-ntfs.img");
    const std::string script =
        "label: dos\n"
        "start=2048, size=81920, type=c\n"
        "start=86016, size=32768, type=7\n";
    // The table is written before the volumes are spliced into its partitions: FAT32 at 2048 × 512
    // = 1,048,576 bytes and NTFS at 86016 × 512 = 44,040,192 bytes. The 40 MiB and 16 MiB volumes
    // fill the 81920- and 32768-sector partitions. Zeroing the table comes last, once every volume
    // is in place.
    if (!MakeSparseFile(disk.path, tagLostPartitionDisk::kDiskBytes) || !PartitionImage(disk.path, script) ||
        !MakeFat32Image(fat, 40 * kMiB, 512, 1) || !FillFat32(folder, fat) ||
        !SpliceFile(fat, disk.path, tagLostPartitionDisk::kFat32StartSector * kSectorBytes) ||
        !MakeNtfsImage(ntfs, 16 * kMiB, 512, 4096, "Photos") || !FillNtfs(folder, ntfs) ||
        !SpliceFile(ntfs, disk.path, tagLostPartitionDisk::kNtfsStartSector * kSectorBytes))
        return false;
    return ZeroTable(disk.path);
}

bool MakeEmptyLostPartitionDisk(const CTestFolder& folder, std::string& path)
{
    path = folder.File("lost-empty.img");
    const std::string fat = folder.File("lost-empty-fat32.img");
    return MakeSparseFile(path, 48 * kMiB) && PartitionImage(path, "label: dos\nstart=2048, size=81920, type=c\n") &&
           MakeFat32Image(fat, 40 * kMiB, 512, 1) &&
           SpliceFile(fat, path, tagLostPartitionDisk::kFat32StartSector * kSectorBytes) && ZeroTable(path);
}
