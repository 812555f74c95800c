/*
 * End-to-end tests of the deep scan. Fixture images are laid on zeroed raw disks at window
 * boundaries and at the device end, then scanned with RunScan. The carved records read back from
 * the data manager are compared by start sector and exact size, and the progress counts are
 * checked. Other tests call DeepScan directly to check how far carving reaches, and carve a FAT32
 * volume inside a larger disk. Others repeat a scan into a fresh store, check that the window
 * block pool is empty afterwards, and check the first two records. A fixture over a 2 GiB sparse
 * image starts a real task and tests stop, forced exit, pause and resume on it.
 */
#include "Scaner/CDRDeepScan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CFakeFileParser.h"
#include "CParserScanDriver.h"
#include "DeepScanRun.h"
#include "DiskImageTools.h"
#include "FileParser/CDRWindowBlockPool.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "ImageFileDevice.h"
#include "Scaner/CDRScanner.h"
#include "TarskBased/TarskTime.h"
#include "TestClock.h"
#include "TestFolder.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// The scan's own window size, so every placement moves with it.
constexpr uint64_t kWindow = CDRDeepScan::kWindowBytes;

struct tagPlacement {
    const char* why;
    const char* fixture;
    uint64_t offset;
};

// The disk and where each fixture lies on it.
struct tagLaidDisk {
    std::vector<uint8_t> bytes;
    std::vector<tagPlacement> placed;
};

// Lays four fixtures on a zeroed disk: one 1 MiB in, one 2048 bytes before the first window end,
// one a sector before the second window end, and one at the device end. The size must exceed two
// windows; callers pass two windows plus 8 MiB or more.
tagLaidDisk LayOut(uint64_t sizeBytes)
{
    tagLaidDisk disk{std::vector<uint8_t>(sizeBytes), {}};
    // Rounded up to whole sectors: a 1000-byte file would take 2 sectors, start 1024 bytes before
    // the end and end inside the last sector.
    const uint64_t lastFileSectors = (ReadFixture("progressive.jpg").size() + 511) / 512;
    disk.placed = {
        {"inside the first window", "jfif.jpg", 1 * kMiB},
        {"across the first window boundary", "plain.png", kWindow - 2048},
        {"across the second window boundary by one sector", "exif.jpg", 2 * kWindow - 512},
        {"ending in the device's last sector", "progressive.jpg", sizeBytes - lastFileSectors * 512},
    };
    for (const tagPlacement& p : disk.placed) Place(disk.bytes, p.offset, ReadFixture(p.fixture));
    return disk;
}

// Each fixture must have exactly one record, found by its start sector (byte offset / 512) and
// holding the fixture's exact byte size.
void ExpectEveryFixture(const tagLaidDisk& disk, const std::vector<tagCarvedFile>& found)
{
    EXPECT_EQ(found.size(), disk.placed.size());
    for (const tagPlacement& p : disk.placed) {
        SCOPED_TRACE(p.why);
        auto at = std::find_if(found.begin(), found.end(),
                               [&](const tagCarvedFile& f) { return f.sector == p.offset / 512; });
        ASSERT_NE(at, found.end());
        EXPECT_EQ(at->size, ReadFixture(p.fixture).size());
    }
}

TEST(CDRDeepScanTest, CarvesFilesAcrossWindowBoundariesAndAtTheDeviceEndWithTheirExactSizes)
{
    UseParserTable();
    const tagLaidDisk disk = LayOut(2 * kWindow + 8 * kMiB);
    CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(disk.bytes);
    CDRRefPtr<IDRScanner> scanner = ScannerOf(*raw);
    const tagScanOutcome outcome = RunScan(*scanner, *raw);
    EXPECT_EQ(outcome.state, kTaskFinished);
    ASSERT_TRUE(outcome.data);
    ExpectEveryFixture(disk, CarvedFiles(*outcome.data));
    // result0 counts each carved file once. The test expects nothing left, and a count equal to
    // the disk's byte size.
    EXPECT_EQ(outcome.progress.result0, disk.placed.size()) << "every carved file counts once";
    EXPECT_EQ(outcome.progress.left, 0u);
    EXPECT_EQ(outcome.progress.count, disk.bytes.size());
}

// At the device's end nothing more of a file can come: a file found by the
// empty space behind it ends with its last data there; a header whose size
// runs past the device is filed neither whole nor cut at the end; a walk
// that steps past the end ends there, unconfirmed.
TEST(CDRDeepScanTest, TheDeviceEndEndsEveryFileAndNoneRunsPastIt)
{
    UseParserTable();
    const uint64_t sizeBytes = 2 * kMiB;
    // A FLAC stream of eight sectors, three empty sectors before the end.
    const uint64_t flacAt = sizeBytes - 11 * 512;
    std::vector<uint8_t> flac(8 * 512, 0x21);
    std::copy_n("fLaC", 4, flac.begin());
    // A bitmap header claiming 10 MB.
    std::vector<uint8_t> bmp(512, 0);
    const uint8_t bmpHeader[] = {'B', 'M', 0x80, 0x96, 0x98, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 40};
    std::copy(bmpHeader, bmpHeader + sizeof(bmpHeader), bmp.begin());
    // A GIF in the device's last two sectors whose data sub-blocks run on past its end.
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 8};
    gif.resize(2 * 512, 0xFF);
    struct tagCase {
        const char* why;
        std::vector<std::pair<uint64_t, const std::vector<uint8_t>*>> placed;
        std::vector<tagCarvedFile> expected;
    };
    // clang-format off
    const tagCase cases[] = {
        {"a FLAC stream and a bitmap header", {{flacAt, &flac}, {64 * 512, &bmp}},
         {{flacAt / 512, flac.size(), std::to_string(flacAt / 512) + ".flac"}}},
        {"a GIF cut by the device's end", {{sizeBytes - gif.size(), &gif}}, {}},
    };
    // clang-format on
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(sizeBytes);
        for (const auto& file : c.placed) Place(disk, file.first, *file.second);
        CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(disk);
        CDRRefPtr<IDRScanner> scanner = ScannerOf(*raw);
        const tagScanOutcome outcome = RunScan(*scanner, *raw);
        EXPECT_EQ(outcome.state, kTaskFinished);
        ASSERT_TRUE(outcome.data);
        EXPECT_EQ(CarvedFiles(*outcome.data), c.expected);
    }
}

TEST(CDRDeepScanTest, ParsersLeftBehindByTheWindowsAreServed)
{
    UseFakeParsers();
    const uint64_t size = 2 * kWindow + 4 * kMiB;
    struct tagFake {
        const char* why;
        uint64_t offset;
        uint32_t sizeBytes;
        bool confirmed;
        bool askNextBuffer;
    };
    // Each fake is a file of the given size, its end confirmed or not. Some ask for the next
    // buffer, and the last of those lies in the last window, where no further window follows.
    const tagFake fakes[] = {
        {"asks for the next buffer before reading on", 1 * kMiB, 24 * 512, true, true},
        {"straddles the first window boundary", kWindow - 3 * 512, 40 * 512, true, false},
        {"straddles the second by one sector", 2 * kWindow - 512, 8 * 512, true, false},
        {"its end is not confirmed", 5 * kMiB, 8 * 512, false, false},
        {"asks for the next buffer in the last window", size - 64 * 512, 32 * 512, true, true},
    };
    std::vector<uint8_t> disk(size);
    for (const tagFake& f : fakes) Place(disk, f.offset, MakeFakeFile(f.sizeBytes, 4, f.confirmed, f.askNextBuffer));
    CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(disk);
    CDRRefPtr<IDRScanner> scanner = ScannerOf(*raw);
    const tagScanOutcome outcome = RunScan(*scanner, *raw);
    ASSERT_TRUE(outcome.data);
    const std::vector<tagCarvedFile> found = CarvedFiles(*outcome.data);
    for (const tagFake& f : fakes) {
        SCOPED_TRACE(f.why);
        // The plain parser and the doubter before it both carve a confirmed file.
        const auto records = std::count_if(found.begin(), found.end(), [&](const tagCarvedFile& c) {
            return c.sector == f.offset / 512 && c.size == f.sizeBytes;
        });
        // A confirmed fake gives 2 records at its sector with its size; the unconfirmed one gives
        // none.
        EXPECT_EQ(records, f.confirmed ? 2 : 0);
    }
}

TEST(CDRDeepScanTest, CarvingReachesTheEndOfEveryRange)
{
    struct tagCase {
        const char* why;
        uint64_t sizeBytes;
    };
    // Ranges of whole windows, a window plus one or two sectors, a window less one sector, and
    // just three sectors. In each, carving must reach the range's byte size.
    const tagCase cases[] = {
        {"whole windows", 2 * kWindow},
        {"a tail of one sector after a window", kWindow + 512},
        {"a tail of two sectors", kWindow + 1024},
        {"one window short of a sector", kWindow - 512},
        {"a range of three sectors", 1536},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(std::vector<uint8_t>(c.sizeBytes));
        CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(raw->GetDevice());
        CDRRefPtr<IDRDataManager> data = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
        // No task is given, and carve-only is chosen; DeepScan runs with an empty driver list and
        // must return 0.
        CDRRefPtr<CDRDeepScan> scan =
            CDRRefPtr<CDRDeepScan>::Adopt(new CDRDeepScan(raw.Get(), data.Get(), nullptr, kScanTypeCarve));
        std::vector<CDRRefPtr<IDRFileSystemDrv>> drivers;
        ASSERT_EQ(scan->DeepScan(drivers), 0);
        EXPECT_EQ(scan->GetCarvingPosition(), c.sizeBytes);
    }
}

TEST(CDRDeepScanTest, AKnownVolumeIsCarvedFromItsFirstDataByteToItsLastSector)
{
    UseParserTable();
    CTestFolder folder;
    const std::string volume = folder.File("fat32.img");
    const uint64_t volumeBytes = 40 * kMiB;
    const uint64_t volumeSector = 2048;
    ASSERT_TRUE(MakeFat32Image(volume, volumeBytes, 512, 1));
    const std::string inside = folder.File("inside.jpg");
    const std::vector<uint8_t> jpeg = ReadFixture("jfif.jpg");
    ASSERT_TRUE(WriteFileBytes(inside, 0, jpeg));
    ASSERT_TRUE(RunMtool("mcopy", volume, {inside, "::/inside.jpg"}));

    std::vector<uint8_t> disk(48 * kMiB);
    const std::vector<uint8_t> image = ReadFileBytes(volume, 0, volumeBytes);
    std::copy(image.begin(), image.end(), disk.begin() + volumeSector * 512);
    // Just past the volume: the volume's scan must not reach it.
    const uint64_t after = volumeSector * 512 + volumeBytes;
    Place(disk, after, ReadFixture("plain.png"));
    CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(disk);
    CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(raw->GetDevice());
    CDRRefPtr<IDRFileSystem> fat32 =
        CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystem(kFileSystemFat32, device.Get(), nullptr, volumeSector,
                                                         volumeSector + volumeBytes / 512, volumeSector, nullptr, 0));
    ASSERT_TRUE(fat32);
    // The first cluster's sector gives the first data byte. The expected count runs from there to
    // the volume end at 41 MiB, not from the volume start.
    const uint64_t firstDataByte = fat32->GetSectorOfFirstCluser(0) * 512;

    // The scanner is made on the whole device, but it is run over the FAT32 volume alone.
    CDRRefPtr<IDRScanner> scanner = CDRRefPtr<IDRScanner>::Adopt(CreateScanner(device.Get()));
    const tagScanOutcome outcome = RunScan(*scanner, *fat32, kScanTypeCarve);
    EXPECT_EQ(outcome.state, kTaskFinished);
    ASSERT_TRUE(outcome.data);
    EXPECT_EQ(outcome.progress.count, after - firstDataByte) << "first data byte to the volume's last sector";
    const std::vector<tagCarvedFile> found = CarvedFiles(*outcome.data);
    ASSERT_EQ(found.size(), 1u) << "the file inside, not the one after the volume";
    EXPECT_EQ(found[0].size, jpeg.size());
    // The bytes at the record's sector must equal the JPEG copied into the volume, so the record
    // points at the file's data and not just some JPEG.
    EXPECT_EQ(
        std::vector<uint8_t>(disk.begin() + found[0].sector * 512, disk.begin() + found[0].sector * 512 + jpeg.size()),
        jpeg);
}

TEST(CDRDeepScanTest, ASecondScanOfTheSameDeviceFilesTheSameRecordsInAFreshStore)
{
    UseParserTable();
    const tagLaidDisk disk = LayOut(2 * kWindow + 8 * kMiB);
    CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(disk.bytes);
    CDRRefPtr<IDRScanner> scanner = ScannerOf(*raw);
    const tagScanOutcome first = RunScan(*scanner, *raw);
    // The same scanner and disk are scanned twice; each run must finish and file into its own data
    // manager.
    const tagScanOutcome second = RunScan(*scanner, *raw);
    ASSERT_TRUE(first.data && second.data);
    EXPECT_EQ(first.state, kTaskFinished);
    EXPECT_EQ(second.state, kTaskFinished) << "not failed over the first scan's records";
    EXPECT_NE(first.data.Get(), second.data.Get());
    EXPECT_EQ(CarvedFiles(*first.data), CarvedFiles(*second.data));
    EXPECT_EQ(first.data->GetItemCount(), second.data->GetItemCount());
}

// The windows' blocks kept for reuse during a scan are many megabytes the
// program no longer needs once it ends.
TEST(CDRDeepScanTest, TheWindowBlocksKeptForReuseGoBackWhenTheScanEnds)
{
    UseParserTable();
    // Three windows plus 8 MiB, so the scan passes several windows before the pool is checked.
    CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(LayOut(3 * kWindow + 8 * kMiB).bytes);
    CDRRefPtr<IDRScanner> scanner = ScannerOf(*raw);
    EXPECT_EQ(RunScan(*scanner, *raw).state, kTaskFinished);
    EXPECT_EQ(CDRWindowBlockPool::Instance().KeptBlocks(), 0u);
}

TEST(CDRDeepScanTest, TheScannedVolumeIsTheFirstRecordAndCarvedFilesGoUnderTheSecond)
{
    UseParserTable();
    CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(LayOut(2 * kWindow + 8 * kMiB).bytes);
    CDRRefPtr<IDRScanner> scanner = ScannerOf(*raw);
    const tagScanOutcome outcome = RunScan(*scanner, *raw);
    ASSERT_TRUE(outcome.data);
    CDRRefPtr<IDRFileInfo> volume = CDRRefPtr<IDRFileInfo>::Adopt(outcome.data->GetFileInfo(0));
    CDRRefPtr<IDRFileInfo> carvedRoot = CDRRefPtr<IDRFileInfo>::Adopt(outcome.data->GetFileInfo(1));
    ASSERT_TRUE(volume && carvedRoot);
    // Record 0 is the scanned volume's root with no parent. Record 1 is a second root whose parent
    // is record 0.
    EXPECT_EQ(volume->GetFileType(), static_cast<unsigned long long>(kDRFileTypeFileSystemRoot));
    EXPECT_EQ(volume->GetParentID(), kDRNoId);
    EXPECT_EQ(carvedRoot->GetFileType(), static_cast<unsigned long long>(kDRFileTypeFileSystemRoot));
    EXPECT_EQ(carvedRoot->GetParentID(), 0u);
}

TEST(CDRDeepScanTest, AScannerWithoutDataManagerGivesATaskThatEndsFailed)
{
    CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(std::vector<uint8_t>(64 * 1024));
    // Without a device the scanner has no data manager.
    CDRRefPtr<IDRScanner> scanner = CDRRefPtr<IDRScanner>::Adopt(CreateScanner(nullptr));
    ASSERT_TRUE(scanner);
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(scanner->Scan(kScanTypeFull, raw.Get()));
    ASSERT_TRUE(task);
    task->StartTask();
    task->Wait(kTarskInfinite);
    EXPECT_EQ(task->GetState(), kTaskFailed);
}

TEST(CDRDeepScanTest, ScanWithoutFileSystemMakesNoTaskButKeepsTheType)
{
    CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(std::vector<uint8_t>(64 * 1024));
    CDRRefPtr<IDRScanner> scanner = ScannerOf(*raw);
    // Without a file system no task is made. The carve type is still kept on the concrete scanner,
    // and no file system is.
    EXPECT_EQ(scanner->Scan(kScanTypeCarve, nullptr), nullptr);
    CDRScanner* concrete = dynamic_cast<CDRScanner*>(scanner.Get());
    ASSERT_NE(concrete, nullptr);
    EXPECT_EQ(concrete->GetScanType(), kScanTypeCarve);
    EXPECT_EQ(scanner->GetScanFileSystem(), nullptr);
}

// A large sparse image, so that a scan runs long enough to be controlled.
class CDRDeepScanControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseParserTable();
        m_path = m_folder.Path() + "/disk.img";
        // 2 GiB of sparse file reads as zeros, so the scan carves nothing and only takes time.
        ASSERT_TRUE(MakeSparseFile(m_path, kImageBytes));
        CDRRefPtr<IDRDevice> device = MakeImageFileDevice(m_path);
        ASSERT_TRUE(device);
        m_disk = CDRRefPtr<IDRFileSystem>::Adopt(
            CreateFileSystemRaw(kFileSystemUnknown, device.Get(), nullptr, 0, kImageBytes / 512, 0, nullptr, 0));
        m_scanner = CDRRefPtr<IDRScanner>::Adopt(CreateScanner(device.Get()));
        m_task = CDRRefPtr<IDRTaskCtrl>::Adopt(m_scanner->Scan(kScanTypeFull, m_disk.Get()));
        ASSERT_TRUE(m_task);
        m_task->StartTask();
        // Waits up to 30 s until more than two windows have been scanned, so each test acts on a
        // scan that is carving.
        ASSERT_TRUE(WaitUntil([this] { return Left() + 2 * kWindow < kImageBytes; }, kPatience))
            << "carving never began";
    }

    uint64_t Left()
    {
        TASK_PROGRESS_INFO progress{};
        m_task->GetProgress(&progress);
        // Before any count is reported, the whole image counts as left.
        return progress.count == 0 ? kImageBytes : progress.left;
    }

    static constexpr uint64_t kImageBytes = 2048 * kMiB;
    static constexpr std::chrono::seconds kPatience{30};
    CTestFolder m_folder;
    std::string m_path;
    CDRRefPtr<IDRFileSystem> m_disk;
    CDRRefPtr<IDRScanner> m_scanner;
    CDRRefPtr<IDRTaskCtrl> m_task;
};

TEST_F(CDRDeepScanControlTest, AStopRequestEndsTheScanFinished)
{
    // A stop request must end in kTaskFinished, not in failure, within 60 s.
    m_task->StopTask();
    ASSERT_TRUE(m_task->Wait(60000));
    EXPECT_EQ(m_task->GetState(), kTaskFinished);
}

TEST_F(CDRDeepScanControlTest, AForcedExitEndsTheScanFinished)
{
    // A forced exit must likewise end finished within 60 s.
    m_task->ForceExitTask();
    ASSERT_TRUE(m_task->Wait(60000));
    EXPECT_EQ(m_task->GetState(), kTaskFinished);
}

TEST_F(CDRDeepScanControlTest, APausedScanUsesNoCpuAndGoesOnWhenResumed)
{
    m_task->PauseTask();
    // The window in hand and a read-ahead already under way are finished
    // first, which takes a while on a busy machine; a spinning thread would
    // keep every later stretch busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const uint64_t leftPaused = Left();
    double cpuUsed = 0;
    // Up to ten 700 ms stretches, ending at the first whose process CPU time stays under 0.05 s,
    // which allows for work still draining after the pause.
    for (int stretch = 0; stretch < 10; ++stretch) {
        const double cpuBefore = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        cpuUsed = ProcessCpuSeconds() - cpuBefore;
        if (cpuUsed < 0.05) break;
    }
    EXPECT_LT(cpuUsed, 0.05) << "a paused scan must not spin";
    // The amount left must be unchanged while paused, and the state must read paused.
    EXPECT_EQ(Left(), leftPaused) << "nothing carved while paused";
    EXPECT_EQ(m_task->GetState(), kTaskPaused);

    m_task->ResumeTask();
    // After the resume, what is left must drop below the paused value within 30 s. The scan is
    // then stopped and must end finished.
    EXPECT_TRUE(WaitUntil([&] { return Left() < leftPaused; }, kPatience)) << "carving goes on after the pause";
    m_task->StopTask();
    ASSERT_TRUE(m_task->Wait(60000));
    EXPECT_EQ(m_task->GetState(), kTaskFinished);
}

}  // namespace
