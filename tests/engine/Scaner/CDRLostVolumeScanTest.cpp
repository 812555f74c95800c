// A whole disk whose partition table and boot sectors are gone: the deep
// scan finds its FAT32 and NTFS volumes again from the structures it carves,
// and their files read back exactly.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "DeepScanRun.h"
#include "DiskImageTools.h"
#include "FastScanHarness.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "ImageFileDevice.h"

namespace NORV {
namespace {

constexpr uint64_t kMiB = 1ull << 20;
constexpr uint64_t kFat32At = 1 * kMiB;
constexpr uint64_t kFat32Bytes = 36 * kMiB;  // 512-byte clusters: enough of them for FAT32
constexpr uint64_t kNtfsAt = 50 * kMiB;
constexpr uint64_t kNtfsBytes = 16 * kMiB;
constexpr uint64_t kDiskBytes = 68 * kMiB;

std::string Content(const std::string& name, size_t size)
{
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>()(name)));
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    return bytes;
}

// The files each volume holds, by name.
const std::map<std::string, std::string>& Files()
{
    static const std::map<std::string, std::string> files = {
        {"docs/fat volume file.bin", Content("fat", 12345)},
        {"ntfs volume file.bin", Content("ntfs", 20000)},
    };
    return files;
}

bool MakeFat32(CTestFolder& folder, const std::string& path)
{
    const std::string& content = Files().at("docs/fat volume file.bin");
    return MakeFat32Image(path, kFat32Bytes, 512, 1) && RunMtool("mmd", path, {"::docs"}) &&
           RunMtool("mcopy", path, {folder.Write("fat.bin", content), "::docs/fat volume file.bin"});
}

bool MakeNtfs(CTestFolder& folder, const std::string& path)
{
    const std::string& content = Files().at("ntfs volume file.bin");
    return MakeNtfsImage(path, kNtfsBytes, 512, 4096, "LOSTNT") &&
           RunTool({"ntfscp", path, folder.Write("ntfs.bin", content), "ntfs volume file.bin"});
}

// Zeroes a volume's boot sector and its backup.
bool WipeBoots(const std::string& disk, uint64_t volumeAt, uint64_t backupSector)
{
    const std::vector<uint8_t> zero(512, 0);
    return WriteFileBytes(disk, volumeAt, zero) && WriteFileBytes(disk, volumeAt + backupSector * 512, zero);
}

class CDRLostVolumeScanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder();
        s_disk = s_folder->Path() + "/disk.img";
        const std::string fat = s_folder->Path() + "/fat.img";
        const std::string ntfs = s_folder->Path() + "/ntfs.img";
        s_ready = MakeFat32(*s_folder, fat) && MakeNtfs(*s_folder, ntfs) &&
                  MakeSparseFile(s_disk, kDiskBytes) && SpliceFile(fat, s_disk, kFat32At) &&
                  SpliceFile(ntfs, s_disk, kNtfsAt) && WipeBoots(s_disk, kFat32At, 6) &&
                  WipeBoots(s_disk, kNtfsAt, kNtfsBytes / 512 - 1);
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    static CTestFolder* s_folder;
    static std::string s_disk;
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
    CDRRefPtr<IDRFileSystem> disk = CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystemRaw(
        kFileSystemWholeDisk, device.Get(), device->GetPartitionByIndex(0), 0, kDiskBytes / 512, 0, nullptr, 0));
    ASSERT_TRUE(disk);
    CDRRefPtr<IDRScanner> scanner = ScannerOf(*disk);
    ASSERT_TRUE(scanner);
    const tagScanOutcome outcome = RunScan(*scanner, *disk);
    EXPECT_EQ(outcome.state, kTaskFinished);
    ASSERT_TRUE(outcome.data);
    IDRDataManager& data = *outcome.data;
    CDRRefPtr<IDRUnknown> scanned = CDRRefPtr<IDRUnknown>::Adopt(data.GetDevice());
    CDRRefPtr<IDRFileSystemMgr> fileSystems = CDRRefPtr<IDRFileSystemMgr>::Adopt(GetFileSystemMgr());
    std::map<std::string, bool> readBack;
    for (long long id = 0; id < data.GetItemCount(); ++id) {
        CDRRefPtr<IDRFileInfo> root = CDRRefPtr<IDRFileInfo>::Adopt(data.GetFileInfo(id));
        if (!root || root->GetFileType() != kDRFileTypeFileSystemRoot) continue;
        CDRRefPtr<IDRFileSystem> volume =
            CDRRefPtr<IDRFileSystem>::Adopt(fileSystems->GetFileSystem(scanned.Get(), root.Get()));
        if (!volume) continue;
        for (const auto& [path, entry] : FiledTree(data, id)) {
            const auto file = Files().find(path);
            if (file != Files().end() && FiledBytes(*volume, *entry.record) == file->second) readBack[path] = true;
        }
    }
    for (const auto& file : Files()) EXPECT_TRUE(readBack[file.first]) << file.first;
}

}  // namespace
}  // namespace NORV
