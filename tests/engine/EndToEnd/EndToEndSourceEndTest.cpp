// Sources that end: a volume its device ends before, a disk whose size goes
// to zero during a scan, and a whole disk changed since its scan.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DiskImageTools.h"
#include "EndToEndBed.h"
#include "FacadeRun.h"
#include "ImageRoad.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "ScanDriverTestBed.h"
#include "Scaner/DRDeepScanHooks.h"
#include "SingleFileCopy.h"

namespace {

using Item = CRecordingTreeCtrl::Item;

// A volume whose device ends before the volume does (an image cut short,
// its boot sector intact) is not scanned whole in any mode: the scan ends as
// one whose source was lost or cut, never as complete. The same volume
// uncut is whole.
TEST_F(EndToEndTest, AVolumeItsDeviceEndsBeforeIsNotScannedWhole)
{
    struct tagCase {
        const char* why;
        E_CHOOSE_BUTTON_INDEX mode;
        unsigned sectorBytes;
        bool cut;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"deleted files of the whole volume", kChooseDeleted, 512, false},
        {"deep scan of the whole volume", kChooseDeep, 512, false},
        {"deleted files of a whole volume of 4 KiB sectors", kChooseDeleted, 4096, false},
        {"deep scan of a whole volume of 4 KiB sectors", kChooseDeep, 4096, false},
        {"deleted files of a volume cut to 1 MiB", kChooseDeleted, 512, true},
        {"deep scan of a volume cut to 1 MiB", kChooseDeep, 512, true},
        {"deep scan of a volume of 4 KiB sectors cut to 1 MiB", kChooseDeep, 4096, true},
    };
    // clang-format on
    int made = 0;
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const std::string volume = m_folder.File("volume-" + std::to_string(++made) + ".img");
        ASSERT_TRUE(MakeFat32Image(volume, 40 * kMiB, c.sectorBytes, 1));
        if (c.cut) {
            ASSERT_EQ(::truncate(volume.c_str(), static_cast<off_t>(kMiB)), 0);
        }
        Open(volume);
        ASSERT_TRUE(m_run->ListDrives(c.mode));
        const int row = c.mode == kChooseDeep ? WholeDiskRow(*m_driver, m_run->Drives())
                                              : RowStartingWith(m_run->Drives(), "(FAT32)");
        ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
        ASSERT_TRUE(m_run->Scan(row));
        tagSCAN_DEVICE_READ_INFO read{};
        ASSERT_EQ(m_driver->GetCurrentDeviceReadInfo(&read), 0);
        EXPECT_EQ(read.sourceShrank, c.cut ? 1u : 0u);
    }
}

// The step a deep scan runs once on its own thread before it carves, then
// the filter the engine wired.
std::function<void()> g_beforeCarving;
NORV::IDRDeepScanFilter* (*g_wiredFilter)(NORV::CDRDeepScan*) = nullptr;

NORV::IDRDeepScanFilter* StepThenWiredFilter(NORV::CDRDeepScan* scan)
{
    if (g_beforeCarving) std::exchange(g_beforeCarving, nullptr)();
    return g_wiredFilter ? g_wiredFilter(scan) : nullptr;
}

// A disk whose size went to 0 during a deep scan (a loop device whose image
// was emptied and measured again, as a reader reports a card taken out) ends
// the scan lost, and a recovery of what it found keeps no file: every row
// says the source went.
TEST_F(EndToEndTest, ADiskWhoseSizeWentToZeroDuringAScanIsLost)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    const std::string volume = m_folder.File("volume.img"), disk = m_folder.File("disk.img");
    bool mounted = true;
    ASSERT_TRUE(MakeFat32Volume(m_folder, volume, mounted));
    ASSERT_TRUE(MakeDisk(disk, volume, "c"));
    const CAttachedLoop loop(disk);
    if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
    TearDown();
    m_driver = MakeMachineImageDriver({});
    m_run = std::make_unique<CFacadeRun>(*m_driver, kTaskLimitSeconds);
    const tagImageRoad road = ChooseImageRoad(*m_run, *m_driver, loop.Node(), kChooseDeep);
    ASSERT_GE(road.scanRow, 0) << road.failure;

    const NORV::tagDeepScanHooks wired = NORV::GetDeepScanHooks();
    NORV::tagDeepScanHooks hooks = wired;
    g_wiredFilter = wired.createFilter;
    hooks.createFilter = &StepThenWiredFilter;
    bool shrunk = false;
    g_beforeCarving = [&] { shrunk = ::truncate(disk.c_str(), 0) == 0 && RunTool({"losetup", "-c", loop.Node()}); };
    NORV::SetDeepScanHooks(hooks);
    const bool scanned = m_run->Scan(road.scanRow);
    NORV::SetDeepScanHooks(wired);
    g_beforeCarving = nullptr;
    ASSERT_TRUE(scanned);
    ASSERT_TRUE(shrunk) << "the disk was not emptied during the scan";
    tagSCAN_DEVICE_READ_INFO read{};
    ASSERT_EQ(m_driver->GetCurrentDeviceReadInfo(&read), 0);
    EXPECT_EQ(read.sourceShrank, 1u);
    const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
    EXPECT_TRUE(recovered.empty()) << recovered.size() << " files kept";
    for (const tagRecoverOutcome& outcome : m_outcomes)
        EXPECT_EQ(outcome.result, NORV::kOutcomeSourceLost) << outcome.name;
}

// A whole disk deep-scanned, then changed: each volume the scan found in it
// is checked where it lies, and the drive measured again, before any of its
// files is written; nothing the volume held comes back as zeros.
TEST_F(EndToEndTest, AWholeDiskChangedSinceItsScanWritesNoneOfItsVolumesFiles)
{
    struct tagCase {
        const char* why;
        std::function<void(const std::string&)> change;
    };
    const tagCase kCases[] = {
        {"zeroed",
         [](const std::string& disk) { std::ofstream(disk, std::ios::binary) << std::string(48 * kMiB, '\0'); }},
        {"cut inside its volume",
         [](const std::string& disk) { ASSERT_EQ(truncate(disk.c_str(), (kVolumeStartSector + 2048) * 512), 0); }},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const std::string disk = m_folder.File("disk.img");
        ASSERT_TRUE(MakeFat32CardDisk(m_folder, disk, LiveVolumeFiles()));
        ASSERT_TRUE(DeepScanWhole(disk));
        c.change(disk);
        if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
        const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
        for (const tagPlacedFile& file : LiveVolumeFiles()) {
            const std::string name = std::filesystem::path(file.path).filename().string();
            EXPECT_FALSE(RecoveredOk(name)) << name;
            EXPECT_EQ(recovered.count(file.bytes), 0u) << name;
            EXPECT_EQ(recovered.count(std::string(file.bytes.size(), '\0')), 0u) << name << " came back as zeros";
        }
    }
}

// The records of the files a folder of the path tree lists.
std::vector<int64_t> FileIdsOf(CRecordingTreeCtrl& tree, Item* folder)
{
    std::vector<int64_t> ids;
    const auto* data = static_cast<const tagPATH_ITEM_DATA*>(tree.GetItemData(folder));
    for (const tagFILE_LINK* link = data ? data->files : nullptr; link && ids.size() < kOutcomeSlots; link = link->next)
        ids.push_back(link->fileId);
    return ids;
}

// The copy of one file checks its source as the recovery does: after a
// whole-disk scan that is the volume the file lies in, which the disk around
// it says nothing of.
TEST_F(EndToEndTest, TheSingleFileCopyChecksTheFilesOwnVolumeAfterAWholeDiskScan)
{
    const std::string disk = m_folder.File("disk.img");
    ASSERT_TRUE(MakeFat32CardDisk(m_folder, disk, LiveVolumeFiles()));
    ASSERT_TRUE(DeepScanWhole(disk));
    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    Item* dcim = FindFolder(m_run->Views().pathTree, "DCIM");
    ASSERT_TRUE(dcim);
    const std::vector<int64_t> ids = FileIdsOf(m_run->Views().pathTree, dcim);
    ASSERT_EQ(ids.size(), 2u);
    auto& adapter = *static_cast<NORV::CDRProductAdapter*>(m_driver->GetAdapter());
    const auto copy = [&](const char* when, int64_t id) {
        const std::string folder = m_folder.File(when + std::to_string(id));
        return CopySingle(adapter, static_cast<unsigned long long>(id), folder).outcome;
    };
    for (const int64_t id : ids) EXPECT_EQ(copy("before-", id), NORV::kOutcomeSuccess);
    // The volume's boot sector and its copy wiped; the disk keeps its size.
    const std::vector<uint8_t> zeros(512, 0);
    ASSERT_TRUE(WriteFileBytes(disk, kVolumeStartSector * 512, zeros));
    ASSERT_TRUE(WriteFileBytes(disk, (kVolumeStartSector + 6) * 512, zeros));
    for (const int64_t id : ids) EXPECT_EQ(copy("after-", id), NORV::kOutcomeSourceChanged);
}

}  // namespace
