// A disk whose partition table is gone: its lost partition is found and
// its folders come back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "DiskImageTools.h"
#include "EndToEndBed.h"
#include "FacadeRun.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "Scaner/DRDeepScanHooks.h"

namespace {

TEST_F(EndToEndTest, NtfsVolumeOfAWipedTableHasOneRoot)
{
    const std::string volume = m_folder.File("volume.img"), disk = m_folder.File("disk.img");
    bool mounted = true;
    ASSERT_TRUE(MakeNtfsVolume(m_folder, volume, mounted));
    if (!mounted) GTEST_SKIP() << "the volume cannot be mounted here to write its files";
    ASSERT_TRUE(MakeDisk(disk, volume, "7"));
    ASSERT_TRUE(WriteFileBytes(disk, 446, std::vector<uint8_t>(64, 0)));
    Open(disk);
    ASSERT_TRUE(m_run->ListDrives(kChooseDeep));
    const int row = WholeDiskRow(*m_driver, m_run->Drives());
    ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
    ASSERT_TRUE(m_run->Scan(row));
    ExpectOneVolumeHoldingEachFileOnce(kNtfsSystemFiles);
}

// CARD { Docs { notes.txt, Sub { deep.txt, Deeper { two files } } } }: the
// folders lie one after the other, before every file.
std::vector<tagPlacedFile> ThreeLevelFiles()
{
    return {{"Docs/notes.txt", RandomBytes(700, 3)},
            {"Docs/Sub/deep.txt", RandomBytes(1500, 5)},
            {"Docs/Sub/Deeper/deeper.txt", RandomBytes(2500, 6)},
            {"Docs/Sub/Deeper/a rather long name of the deepest file.txt", RandomBytes(4100, 8)}};
}

class WipedTableEndToEndTest : public EndToEndTest {
protected:
    // Partition search of the whole disk, then the scan of what it lists.
    void SearchAndScan(const std::vector<tagPlacedFile>& files = LiveVolumeFiles())
    {
        const std::string disk = m_folder.File("disk.img");
        m_files = files;
        ASSERT_TRUE(MakeWipedDisk(m_folder, disk, m_files));
        Open(disk);
        ASSERT_TRUE(m_run->ListDrives(kChooseLostPartition));
        const int row = WholeDiskRow(*m_driver, m_run->Drives());
        ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
        ASSERT_TRUE(m_run->SearchPartitions(row));
        ASSERT_GE(m_run->FoundPartitions().GetItemCount(), 1) << "the lost volume is found";
        tagDiskPartitionInfo found{};
        m_driver->GetDiskPartitionInfo(m_run->FoundPartitions().GetItemData(0), &found, true);
        EXPECT_EQ(found.startSector, kVolumeStartSector);
        EXPECT_STREQ(found.name, "CARD");
        // The scan of the whole disk meets the lost volume through the grouping of its carved structures.
        if (!NORV::GetDeepScanHooks().createFilter) GTEST_SKIP() << "the structure grouping is not installed";
        ASSERT_TRUE(m_run->Scan(0));
    }

    std::vector<tagPlacedFile> m_files;
};

TEST_F(WipedTableEndToEndTest, LostPartitionIsFoundAndItsFirstFolderRecovered)
{
    SearchAndScan();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(FindFolder(m_run->Views().pathTree, "DCIM"));

    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
    for (const tagPlacedFile& file : m_files) {
        if (file.path.compare(0, 5, "DCIM/") != 0) continue;
        const auto at = recovered.find(file.bytes);
        ASSERT_NE(at, recovered.end()) << file.path;
        EXPECT_TRUE(SamePlace(at->second, file.path)) << at->second;
    }
}

// Folders whose blocks the carving never met are read from the rebuilt root.
TEST_F(WipedTableEndToEndTest, LostPartitionKeepsEveryFolder)
{
    SearchAndScan();
    if (HasFatalFailure() || IsSkipped()) return;
    for (const char* folder : {"DCIM", "Docs", "Sub"})
        EXPECT_TRUE(FindFolder(m_run->Views().pathTree, folder)) << folder;

    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
    for (const tagPlacedFile& file : m_files) {
        const auto at = recovered.find(file.bytes);
        ASSERT_NE(at, recovered.end()) << file.path;
        EXPECT_TRUE(SamePlace(at->second, file.path)) << at->second;
    }
}

// A folder three levels down that the rebuilt volume knows only by its
// entry in its parent's folder is still read, in the lost-partition scan and
// in the deep scan of the whole disk.
TEST_F(WipedTableEndToEndTest, FoldersThreeLevelsDownKeepTheirFiles)
{
    for (const E_CHOOSE_BUTTON_INDEX mode : {kChooseLostPartition, kChooseDeep}) {
        SCOPED_TRACE(mode == kChooseDeep ? "deep scan of the disk" : "scan of the lost partition");
        if (mode == kChooseLostPartition) {
            SearchAndScan(ThreeLevelFiles());
        } else {
            Open(m_folder.File("disk.img"));
            ASSERT_TRUE(m_run->ListDrives(kChooseDeep));
            const int row = WholeDiskRow(*m_driver, m_run->Drives());
            ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
            ASSERT_TRUE(m_run->Scan(row));
        }
        if (HasFatalFailure() || IsSkipped()) return;
        for (const char* folder : {"Docs", "Sub", "Deeper"})
            EXPECT_TRUE(FindFolder(m_run->Views().pathTree, folder)) << folder;

        if (!CFacadeRun::CanRecover()) continue;
        const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
        for (const tagPlacedFile& file : m_files) {
            const auto at = recovered.find(file.bytes);
            ASSERT_NE(at, recovered.end()) << file.path;
            EXPECT_TRUE(SamePlace(at->second, file.path)) << at->second;
            EXPECT_TRUE(RecoveredOk(std::filesystem::path(file.path).filename().string())) << file.path;
        }
    }
}

}  // namespace
