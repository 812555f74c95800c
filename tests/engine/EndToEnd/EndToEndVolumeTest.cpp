// FAT32, exFAT and NTFS volumes, alone or in a disk, and an APFS container,
// scanned and recovered: live and deleted files come back in their folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "DiskImageTools.h"
#include "EndToEndBed.h"
#include "FacadeRun.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"

namespace {

using Item = CRecordingTreeCtrl::Item;

// How a volume of one kind is made; false when a tool failed, `mounted`
// false when the mount it needs does not work here.
struct tagVolumeKind {
    const char* name;
    const char* rowPrefix;
    const char* partitionType;
    std::function<bool(const CTestFolder&, const std::string&, bool&)> make;
    // Files the file system lists of its own: exFAT's allocation bitmap and
    // up-case table, the NTFS metadata files.
    uint64_t systemFiles;
};

void PrintTo(const tagVolumeKind& kind, std::ostream* out) { *out << kind.name; }

class VolumeEndToEndTest : public EndToEndTest, public ::testing::WithParamInterface<tagVolumeKind> {
protected:
    // The parameter's volume holding VolumeFiles in m_volume and, with
    // inDisk, the MBR disk around it in m_disk; the test is skipped when the
    // files cannot be written here.
    void MakeVolume(bool inDisk)
    {
        bool mounted = true;
        ASSERT_TRUE(GetParam().make(m_folder, m_volume, mounted));
        if (!mounted) GTEST_SKIP() << "the volume cannot be mounted here to write its files";
        if (inDisk) {
            ASSERT_TRUE(MakeDisk(m_disk, m_volume, GetParam().partitionType));
        }
    }

    const std::string m_volume = m_folder.File("volume.img");
    const std::string m_disk = m_folder.File("disk.img");
};

TEST_P(VolumeEndToEndTest, LiveAndDeletedFilesComeBackInTheirFolders)
{
    const tagVolumeKind& kind = GetParam();
    MakeVolume(true);
    if (HasFatalFailure() || IsSkipped()) return;
    Open(m_disk);

    ASSERT_TRUE(m_run->ListDrives(kChooseDeleted));
    const int row = RowStartingWith(m_run->Drives(), kind.rowPrefix);
    ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
    ASSERT_TRUE(m_run->Scan(row));
    for (const char* folder : {"DCIM", "Docs", "Sub"})
        EXPECT_TRUE(FindFolder(m_run->Views().pathTree, folder)) << folder;
    EXPECT_TRUE(FindFolder(m_run->Views().deletedTree, "Docs")) << "the deleted file's folder";
    Item* dcim = FindFolder(m_run->Views().pathTree, "DCIM");
    ASSERT_TRUE(dcim);
    std::vector<std::string> listed = m_run->ListFolder(dcim, kTreePath);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"a.jpg", "b.jpg"}));

    // Everything ticked from the top: every file placed, live or deleted, is selected.
    m_run->TickAll(kTreePath);
    unsigned long long bytes = 0, placedBytes = 0;
    for (const tagPlacedFile& file : VolumeFiles()) placedBytes += file.bytes.size();
    EXPECT_GE(m_run->TickedFiles(kTreePath, bytes), VolumeFiles().size());
    EXPECT_GE(bytes, placedBytes);

    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
    for (const tagPlacedFile& file : VolumeFiles()) {
        SCOPED_TRACE(file.path);
        const auto same = recovered.equal_range(file.bytes);
        ASSERT_NE(same.first, same.second) << "no file recovered byte-identical";
        bool placed = false;
        for (auto at = same.first; at != same.second; ++at) {
            // A deleted FAT entry loses the first character of its short name.
            const std::string want = file.deleted ? file.path.substr(file.path.rfind('/') + 2) : file.path;
            const std::string& have = at->second;
            placed = placed || (file.deleted ? have.size() >= want.size() &&
                                                   have.compare(have.size() - want.size(), want.size(), want) == 0
                                             : SamePlace(have, file.path));
        }
        EXPECT_TRUE(placed) << same.first->second;
        if (!file.deleted) {
            EXPECT_TRUE(RecoveredOk(std::filesystem::path(file.path).filename().string()));
        }
    }
}

// Whichever drivers read the volume (its own scan, the records carving
// finds in its tables and their mirror), the volume has one root and each
// file is listed and recovered once: in the deleted-files scan of its
// partition and in the deep scan of the whole disk.
TEST_P(VolumeEndToEndTest, EveryFileIsFiledOnceUnderOneRoot)
{
    const tagVolumeKind& kind = GetParam();
    MakeVolume(true);
    if (HasFatalFailure() || IsSkipped()) return;
    for (const E_CHOOSE_BUTTON_INDEX mode : {kChooseDeleted, kChooseDeep}) {
        SCOPED_TRACE(mode == kChooseDeep ? "deep scan of the disk" : "deleted-files scan of the partition");
        Open(m_disk);
        ASSERT_TRUE(m_run->ListDrives(mode));
        const int row = mode == kChooseDeep ? WholeDiskRow(*m_driver, m_run->Drives())
                                            : RowStartingWith(m_run->Drives(), kind.rowPrefix);
        ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
        ASSERT_TRUE(m_run->Scan(row));
        ExpectOneVolumeHoldingEachFileOnce(kind.systemFiles);
    }
}

// A volume image without a partition table (a USB stick, a memory card, a
// copy of one partition) is offered in every mode as the disk's one
// partition; the disk's own row reads as any image's, and each mode finds
// every file once.
TEST_P(VolumeEndToEndTest, AVolumeWithoutATableIsScannedInEveryMode)
{
    const tagVolumeKind& kind = GetParam();
    MakeVolume(false);
    if (HasFatalFailure() || IsSkipped()) return;
    for (const E_CHOOSE_BUTTON_INDEX mode : {kChooseDeleted, kChooseFormatted, kChooseDeep, kChooseLostPartition}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Open(m_volume);
        ASSERT_TRUE(m_run->ListDrives(mode));
        const std::vector<std::string> rows = m_run->Drives().Column(0);
        const int volumeRow = RowStartingWith(m_run->Drives(), kind.rowPrefix);
        const int diskRow = WholeDiskRow(*m_driver, m_run->Drives());
        if (mode == kChooseLostPartition) {
            ASSERT_GE(diskRow, 0) << ::testing::PrintToString(rows);
            EXPECT_EQ(rows[static_cast<size_t>(diskRow)], "volume.img");
            ASSERT_TRUE(m_run->SearchPartitions(diskRow));
            ASSERT_GE(m_run->FoundPartitions().GetItemCount(), 1) << "the volume is found";
            tagDiskPartitionInfo found{};
            m_driver->GetDiskPartitionInfo(m_run->FoundPartitions().GetItemData(0), &found, true);
            EXPECT_EQ(found.startSector, 0u);
            ASSERT_TRUE(m_run->Scan(0));
        } else {
            ASSERT_GE(volumeRow, 0) << ::testing::PrintToString(rows);
            tagDiskPartitionInfo offered{};
            m_driver->GetDiskPartitionInfo(m_run->Drives().GetItemData(volumeRow), &offered, false);
            EXPECT_EQ(offered.startSector, 0u);
            if (mode == kChooseDeep) {
                ASSERT_GE(diskRow, 0) << ::testing::PrintToString(rows);
                EXPECT_EQ(rows[static_cast<size_t>(diskRow)], "volume.img");
            }
            ASSERT_TRUE(m_run->Scan(mode == kChooseDeep ? diskRow : volumeRow));
        }
        ExpectOneVolumeHoldingEachFileOnce(kind.systemFiles);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, VolumeEndToEndTest,
                         ::testing::Values(tagVolumeKind{"Fat32", "(FAT32)", "c", &MakeFat32Volume, 0},
                                           tagVolumeKind{"Exfat", "(ExFat)", "7", &MakeExfatVolume, 2},
                                           tagVolumeKind{"Ntfs", "(NTFS)", "7", &MakeNtfsVolume, kNtfsSystemFiles}),
                         [](const ::testing::TestParamInfo<tagVolumeKind>& info) { return info.param.name; });

TEST_F(EndToEndTest, ApfsContainerHasItsVolumeFoundAndItsRootNamed)
{
    const std::string container = m_folder.File("apfs.img"), disk = m_folder.File("disk.img");
    if (!MakeFileSystemImage(container, "apfs", 128 * kMiB, "Orchard")) GTEST_SKIP() << "mkapfs is not here";
    ASSERT_TRUE(MakeSparseFile(disk, 136 * kMiB));
    ASSERT_TRUE(
        PartitionImage(disk, "label: gpt\nstart=2048, size=262144, type=7C3457EF-0000-11AA-AA11-00306543ECAC\n"));
    ASSERT_TRUE(SpliceFile(container, disk, kVolumeStartSector * 512));
    Open(disk);

    ASSERT_TRUE(m_run->ListDrives(kChooseDeleted));
    const int row = CFacadeRun::RowOf(m_run->Drives(), "(APFS)Orchard");
    ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
    ASSERT_TRUE(m_run->Scan(row));
    const std::vector<Item*> top = m_run->Views().pathTree.TopItems();
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.front()->text.compare(0, 8, "Orchard("), 0) << top.front()->text;
}

}  // namespace
