// A whole disk whose partition table and boot sectors are gone: the deep
// scan finds its FAT32, NTFS and exFAT volumes again from the structures it
// carves, and their files read back exactly.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "ByteSpan.h"
#include "DeepScanRun.h"
#include "DiskImageTools.h"
#include "ExfatEntries.h"
#include "FastScanHarness.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "ImageFileDevice.h"
#include "NamedContent.h"

namespace NORV {
namespace {

// 1 MiB in bytes.
constexpr uint64_t kMiB = 1ull << 20;
// Volumes sit at 1–37 MiB, 50–66 MiB and 68–84 MiB of an 86 MiB disk, so none overlaps and unused
// space lies between them.
constexpr uint64_t kFat32At = 1 * kMiB;
constexpr uint64_t kFat32Bytes = 36 * kMiB;  // 512-byte clusters: enough of them for FAT32
constexpr uint64_t kNtfsAt = 50 * kMiB;
constexpr uint64_t kNtfsBytes = 16 * kMiB;
constexpr uint64_t kExfatAt = 68 * kMiB;
constexpr uint64_t kExfatBytes = 16 * kMiB;
constexpr uint64_t kExfatClusterBytes = 8192;  // the up-case table fits one cluster: the root is cluster 4
constexpr uint64_t kDiskBytes = 86 * kMiB;

// Expected content of one file and the file-system type the recovered volume must have for that
// file to count.
struct tagVolumeFile {
    std::string content;
    int fileSystemType;  // of the volume it must be read through
};

// The files each volume holds, by name.
const std::map<std::string, tagVolumeFile>& Files()
{
    // Built once, on first call. The keys must match the paths FiledTree reports, since the test
    // looks files up by them.
    static const std::map<std::string, tagVolumeFile> files = {
        {"docs/fat volume file.bin", {NamedContent("fat", 12345), kFileSystemFat32}},
        {"ntfs volume file.bin", {NamedContent("ntfs", 20000), kFileSystemNtfs}},
        {"exfat volume file.bin", {NamedContent("exfat", 15000), kFileSystemExfat}},
        {"stuff/exfat sub file.bin", {NamedContent("exfat sub", 30000), kFileSystemExfat}},
    };
    return files;
}

// Makes the image, then the docs folder, then copies the file in; && stops at the first step that
// fails.
bool MakeFat32(CTestFolder& folder, const std::string& path)
{
    const std::string& content = Files().at("docs/fat volume file.bin").content;
    return MakeFat32Image(path, kFat32Bytes, 512, 1) && RunMtool("mmd", path, {"::docs"}) &&
           RunMtool("mcopy", path, {folder.Write("fat.bin", content), "::docs/fat volume file.bin"});
}

// Makes a 16 MiB image labelled LOSTNT, then copies the file into its root with ntfscp.
bool MakeNtfs(CTestFolder& folder, const std::string& path)
{
    const std::string& content = Files().at("ntfs volume file.bin").content;
    return MakeNtfsImage(path, kNtfsBytes, 512, 4096, "LOSTNT") &&
           RunTool({"ntfscp", path, folder.Write("ntfs.bin", content), "ntfs volume file.bin"});
}

// An exFAT volume whose root holds a file and a folder with a file of its
// own: the entries are written by hand after the tool's own (label, bitmap,
// up-case), each file in one run of clusters.
constexpr uint32_t kDirectory = 0x10;
constexpr uint32_t kArchive = 0x20;
constexpr uint8_t kOneRun = 0x03;  // allocation possible, no FAT chain
constexpr uint32_t kFolderCluster = 5;
constexpr uint32_t kRootFileCluster = 20;
constexpr uint32_t kSubFileCluster = 40;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Formats with 8192-byte clusters, then reads the boot sector's cluster-heap offset in sectors
// (byte 88) and root-directory cluster (byte 96), as the exFAT layout defines them.
bool MakeExfat(const std::string& path)
{
    if (!MakeSparseFile(path, kExfatBytes) ||
        !RunTool({"mkfs.exfat", "-c", std::to_string(kExfatClusterBytes), "-L", "LOSTEX", path})) {
        return false;
    }
    const std::vector<uint8_t> boot = ReadFileBytes(path, 0, 512);
    if (boot.size() != 512) return false;
    const uint64_t heapBytes = uint64_t(ReadLe32(ByteSpan(boot), 88)) * 512;
    const uint32_t rootCluster = ReadLe32(ByteSpan(boot), 96);
    // Clusters are numbered from 2. With the heap at H, cluster 5 starts at H + 3 × 8192 = H +
    // 24576.
    auto at = [&](uint32_t cluster) { return heapBytes + uint64_t(cluster - 2) * kExfatClusterBytes; };
    std::vector<uint8_t> root = ReadFileBytes(path, at(rootCluster), kExfatClusterBytes);
    size_t used = 0;
    while (used < root.size() && root[used] != 0) used += 32;
    root.resize(used);
    const std::string& rootFile = Files().at("exfat volume file.bin").content;
    const std::string& subFile = Files().at("stuff/exfat sub file.bin").content;
    // The folder's entry gives one cluster, 8192 bytes, as both sizes, which is the single cluster
    // written for it below.
    ExfatEntries::Set(root, false, kDirectory, kOneRun, kFolderCluster, kExfatClusterBytes, kExfatClusterBytes,
                      "stuff");
    ExfatEntries::Set(root, false, kArchive, kOneRun, kRootFileCluster, rootFile.size(), rootFile.size(),
                      "exfat volume file.bin");
    std::vector<uint8_t> folder;
    ExfatEntries::Set(folder, false, kArchive, kOneRun, kSubFileCluster, subFile.size(), subFile.size(),
                      "exfat sub file.bin");
    // Pads both directories to a whole cluster with zeros, so their entries end where the written
    // ones stop.
    root.resize(kExfatClusterBytes, 0);
    folder.resize(kExfatClusterBytes, 0);
    return WriteFileBytes(path, at(rootCluster), root) && WriteFileBytes(path, at(kFolderCluster), folder) &&
           WriteFileBytes(path, at(kRootFileCluster), Bytes(rootFile)) &&
           WriteFileBytes(path, at(kSubFileCluster), Bytes(subFile));
}

// Zeroes a volume's boot sector and its backup.
bool WipeBoots(const std::string& disk, uint64_t volumeAt, uint64_t backupSector)
{
    const std::vector<uint8_t> zero(512, 0);
    return WriteFileBytes(disk, volumeAt, zero) && WriteFileBytes(disk, volumeAt + backupSector * 512, zero);
}

class CDRLostVolumeScanTest : public ::testing::Test {
protected:
    // Builds the disk once for every test of the suite. s_folder is owned here and deleted in
    // TearDownTestSuite.
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder();
        s_disk = s_folder->Path() + "/disk.img";
        const std::string fat = s_folder->Path() + "/fat.img";
        const std::string ntfs = s_folder->Path() + "/ntfs.img";
        const std::string exfat = s_folder->Path() + "/exfat.img";
        // Builds the three images, splices them into an 86 MiB sparse disk, then zeroes each boot
        // sector and its backup. The backups are sector 6 for FAT32, the volume's last sector (16
        // MiB / 512 − 1 = 32767) for NTFS, and sector 12 for exFAT. s_ready stays false if any
        // step fails.
        s_ready = MakeFat32(*s_folder, fat) && MakeNtfs(*s_folder, ntfs) && MakeExfat(exfat) &&
                  MakeSparseFile(s_disk, kDiskBytes) && SpliceFile(fat, s_disk, kFat32At) &&
                  SpliceFile(ntfs, s_disk, kNtfsAt) && SpliceFile(exfat, s_disk, kExfatAt) &&
                  WipeBoots(s_disk, kFat32At, 6) && WipeBoots(s_disk, kNtfsAt, kNtfsBytes / 512 - 1) &&
                  WipeBoots(s_disk, kExfatAt, 12);
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    static CTestFolder* s_folder;
    static std::string s_disk;
    // False when the disk could not be built; the test asserts on it first.
    static bool s_ready;
};

CTestFolder* CDRLostVolumeScanTest::s_folder = nullptr;
std::string CDRLostVolumeScanTest::s_disk;
bool CDRLostVolumeScanTest::s_ready = false;

TEST_F(CDRLostVolumeScanTest, TheDeepScanFindsTheVolumesAndTheirFilesReadBackExactly)
{
    ASSERT_TRUE(s_ready) << "the disk image could not be made";
    UseParserTable();
    CDRRefPtr<IDRDevice> device = MakeImageFileDevice(s_disk, 512);
    // Whole-disk raw file system over 86 MiB / 512 = 176128 sectors through partition 0 of the
    // image device.
    CDRRefPtr<IDRFileSystem> disk = CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystemRaw(
        kFileSystemWholeDisk, device.Get(), device->GetPartitionByIndex(0), 0, kDiskBytes / 512, 0, nullptr, 0));
    ASSERT_TRUE(disk);
    CDRRefPtr<IDRScanner> scanner = ScannerOf(*disk);
    ASSERT_TRUE(scanner);
    const tagScanOutcome outcome = RunScan(*scanner, *disk);
    EXPECT_EQ(outcome.state, kTaskFinished);
    ASSERT_TRUE(outcome.data);
    IDRDataManager& data = *outcome.data;
    // Reference to the scanned device, passed to GetFileSystem to open each recovered volume.
    CDRRefPtr<IDRUnknown> scanned = CDRRefPtr<IDRUnknown>::Adopt(data.GetDevice());
    CDRRefPtr<IDRFileSystemMgr> fileSystems = CDRRefPtr<IDRFileSystemMgr>::Adopt(GetFileSystemMgr());
    std::map<std::string, bool> readBack;
    // Walks every filed item and keeps only file-system roots it can open as a volume. A file
    // counts only when its path is expected, the volume's type matches, and the bytes read through
    // that volume equal the content.
    for (long long id = 0; id < data.GetItemCount(); ++id) {
        CDRRefPtr<IDRFileInfo> root = CDRRefPtr<IDRFileInfo>::Adopt(data.GetFileInfo(id));
        if (!root || root->GetFileType() != kDRFileTypeFileSystemRoot) continue;
        CDRRefPtr<IDRFileSystem> volume =
            CDRRefPtr<IDRFileSystem>::Adopt(fileSystems->GetFileSystem(scanned.Get(), root.Get()));
        if (!volume) continue;
        for (const auto& [path, entry] : FiledTree(data, id)) {
            const auto file = Files().find(path);
            if (file != Files().end() && volume->GetFileSystemType() == file->second.fileSystemType &&
                FiledBytes(*volume, *entry.record) == file->second.content) {
                readBack[path] = true;
            }
        }
    }
    // operator[] yields false for paths never read back, so each missing file fails with its path.
    for (const auto& file : Files()) EXPECT_TRUE(readBack[file.first]) << file.first;
}

}  // namespace
}  // namespace NORV
