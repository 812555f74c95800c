/*
 * Checks the fast phase of CDRDeepScan on a 16 MiB sparse image with a DOS partition table. The
 * image is opened as a whole disk through a disk catalog built from it. The fixture opens the
 * device, waits for the open to finish, and makes a whole-disk file system from partition 0. Each
 * test then builds a scan over that file system with a fresh data manager. The volumes to
 * fast-scan come from GetFastScanFileSystems and are started with StartFastScan.
 * CheckFastScan2Deep then turns them into drivers, adding raw ranges around them.
 */
#include <gtest/gtest.h>

#include "DataManager/IDRDataManager.h"
#include "DeepScanRun.h"
#include "Device/CDRDevice.h"
#include "DiskImageTools.h"
#include "FakeDiskTree.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "Scaner/CDRDeepScan.h"
#include "TarskBased/TarskTime.h"
#include "TestFolder.h"
#include "diskarb/DiskCatalog.h"

using namespace NORV;

namespace {

constexpr uint64_t kDiskSectors = 32768;  // 16 MiB

struct tagRange {
    unsigned long long start;
    unsigned long long end;
    bool operator==(const tagRange& o) const { return start == o.start && end == o.end; }
};

std::ostream& operator<<(std::ostream& out, const tagRange& r)
{
    // Byte ranges are printed in sectors, so a failed comparison reads against the partition
    // table.
    return out << "[" << r.start / 512 << ", " << r.end / 512 << ") sectors";
}

// A 16 MiB disk with two partitions and a gap between them, opened as the
// whole disk the machine's catalog makes of the image, with the partitions
// its table lists.
class CDRDeepScanFastPhaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_folder.Path() + "/disk.img";
        ASSERT_TRUE(MakeSparseFile(m_path, kDiskSectors * 512));
        // Two partitions of 4096 sectors, [2048, 6144) and [8192, 12288), leave gaps at [0, 2048)
        // and [6144, 8192) and a tail from 12288 to 32768.
        ASSERT_TRUE(PartitionImage(m_path, "label: dos\nstart=2048, size=4096\nstart=8192, size=4096\n"));
        diskarb::CatalogRoots roots = CFakeDiskTree(m_folder.File("tree")).Roots();
        roots.images = diskarb::OpenDiskImages({m_path});
        // The catalog factory captures the roots by value, so it can build the catalog again after
        // SetUp's locals are gone.
        m_device = CDRRefPtr<IDRDevice>::Adopt(new CDRDevice(
            "/dev/disk0", kOpenWholeDisk, [roots] { return std::make_shared<const diskarb::CDiskCatalog>(roots); }));
        ASSERT_TRUE(m_device);
        CDRRefPtr<IDRTaskCtrl> open = CDRRefPtr<IDRTaskCtrl>::Adopt(OpenDevice(m_device.Get(), nullptr, nullptr));
        ASSERT_TRUE(open);
        // The partition list is read only after the open task has finished.
        open->Wait(kTarskInfinite);
        ASSERT_EQ(m_device->GetPartitionCount(), 3) << "the whole disk, then its two slices";
        // The disk's own record comes first; the scanned file system is made from it.
        m_disk = CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystem(
            kFileSystemWholeDisk, m_device.Get(), m_device->GetPartitionByIndex(0), 0, kDiskSectors, 0, nullptr, 0));
        ASSERT_TRUE(m_disk);
    }

    CTestFolder m_folder;
    std::string m_path;
    CDRRefPtr<IDRDevice> m_device;
    CDRRefPtr<IDRFileSystem> m_disk;
};

TEST_F(CDRDeepScanFastPhaseTest, AWholeDiskGivesRawRangesAroundItsPartitionsInDeviceOrder)
{
    CDRRefPtr<IDRDataManager> data = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(m_device.Get()));
    CDRRefPtr<CDRDeepScan> scan =
        CDRRefPtr<CDRDeepScan>::Adopt(new CDRDeepScan(m_disk.Get(), data.Get(), nullptr, kScanTypeFastScan));
    std::vector<CDRRefPtr<IDRFileSystem>> volumes;
    // Only the two partitions are returned as volumes; the gaps get no file system here.
    ASSERT_EQ(scan->GetFastScanFileSystems(m_device.Get(), volumes), 0);
    ASSERT_EQ(volumes.size(), 2u);
    for (const CDRRefPtr<IDRFileSystem>& volume : volumes) {
        EXPECT_EQ(volume->GetBootSector(), volume->GetStartSector()) << "a partition boots at its first sector";
    }
    scan->StartFastScan(volumes);
    std::vector<CDRRefPtr<IDRFileSystemDrv>> drivers;
    // The drivers come back in device order, each partition's driver between the raw ranges around
    // it.
    scan->CheckFastScan2Deep(m_device.Get(), drivers, volumes);

    std::vector<tagRange> ranges;
    for (const CDRRefPtr<IDRFileSystemDrv>& driver : drivers) {
        tagRange r{};
        EXPECT_EQ(driver->GetStartEnd(r.start, r.end), 0);
        ranges.push_back(r);
    }
    const std::vector<tagRange> expected = {
        {0, 2048 * 512},            // raw range before the first partition
        {2048 * 512, 6144 * 512},   // first partition
        {6144 * 512, 8192 * 512},   // the gap between them
        {8192 * 512, 12288 * 512},  // second partition; nothing after it
    };
    EXPECT_EQ(ranges, expected);
    // The partitions start at 2048 * 512 = 1048576 and 8192 * 512 = 4194304 bytes.
    EXPECT_EQ(scan->GetBootOffsets(), (std::vector<unsigned long long>{2048 * 512, 8192 * 512}))
        << "the fast-scanned volumes are known by their start";
}

TEST_F(CDRDeepScanFastPhaseTest, WithoutTheFastScanBitThereIsNoDriverList)
{
    CDRRefPtr<IDRDataManager> data = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(m_device.Get()));
    CDRRefPtr<CDRDeepScan> scan =
        CDRRefPtr<CDRDeepScan>::Adopt(new CDRDeepScan(m_disk.Get(), data.Get(), nullptr, kScanTypeCarve));
    std::vector<CDRRefPtr<IDRFileSystem>> volumes;
    // The return value is not checked; only the empty lists matter for a scan without the
    // fast-scan bit.
    scan->GetFastScanFileSystems(m_device.Get(), volumes);
    std::vector<CDRRefPtr<IDRFileSystemDrv>> drivers;
    scan->CheckFastScan2Deep(m_device.Get(), drivers, volumes);
    EXPECT_TRUE(volumes.empty());
    EXPECT_TRUE(drivers.empty());
}

TEST_F(CDRDeepScanFastPhaseTest, TheScanFilesTheDiskAsFirstRecordAndTheCarvedFilesRootUnderItWhenItCarves)
{
    struct tagRun {
        const char* why;
        int scanType;
        bool carvedRoot;
    };
    const tagRun runs[] = {
        {"a scan that carves has a root for what it carves", kScanTypeFull, true},
        {"a scan that does not carve lists no empty format-scan root", kScanTypeFastScan, false},
    };
    for (const tagRun& run : runs) {
        SCOPED_TRACE(run.why);
        CDRRefPtr<IDRScanner> scanner = CDRRefPtr<IDRScanner>::Adopt(CreateScanner(m_device.Get()));
        const tagScanOutcome outcome = RunScan(*scanner, *m_disk, run.scanType);
        EXPECT_EQ(outcome.state, kTaskFinished);
        ASSERT_TRUE(outcome.data);
        // Both roots span the whole disk; the second is the carved files' one.
        int wholeDiskRoots = 0;
        // Roots are told apart from other records by their type and by a size equal to the whole
        // disk.
        for (long long id = 0; id < outcome.data->GetItemCount(); ++id) {
            CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(outcome.data->GetFileInfo(id));
            if (!record || record->GetFileType() != kDRFileTypeFileSystemRoot) continue;
            if (record->GetFileSize() != kDiskSectors * 512) continue;
            // The first root has no parent, and the second, the carved files' root, is filed under
            // record 0.
            EXPECT_EQ(record->GetParentID(), wholeDiskRoots == 0 ? kDRNoId : 0ull) << "record " << id;
            if (wholeDiskRoots == 0) {
                EXPECT_EQ(id, 0) << "the scanned disk comes first";
            }
            ++wholeDiskRoots;
        }
        EXPECT_EQ(wholeDiskRoots, run.carvedRoot ? 2 : 1);
    }
}

TEST_F(CDRDeepScanFastPhaseTest, AStoreThatHoldsRecordsAlreadyIsNotScanned)
{
    CDRRefPtr<IDRDataManager> data = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(m_device.Get()));
    CDRRefPtr<IDRFileInfo> earlier = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    ASSERT_EQ(data->Insert(kDataManagerTopLevel, earlier.Get()), 0);
    CDRRefPtr<CDRDeepScan> scan =
        CDRRefPtr<CDRDeepScan>::Adopt(new CDRDeepScan(m_disk.Get(), data.Get(), nullptr, kScanTypeFull));
    // A store that already holds a record makes StartScan fail with -1.
    EXPECT_EQ(scan->StartScan(), -1);
}

}  // namespace
