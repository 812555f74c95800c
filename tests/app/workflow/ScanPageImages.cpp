/*
 * Builds the disk image the scanning-page tests scan and helps cases steer the scan engine.
 * MakeScanPageDisk fills a FAT32 volume, deletes one file, wraps the volume in a disk and names it
 * in TOLVAREC_DISK_IMAGES. The row finders list drives through the shared scan driver, retrying
 * until a row matches. CImageKeeper copies an image aside and writes it back into the same file.
 * CSmallReadWindows and CHeldDeepScans swap the engine's deep-scan hooks for their lifetime and
 * put the saved hooks back when they go; CHeldDeepScans's hold state lives in the file-level
 * statics below, all guarded by s_holdLock.
 */
#include "ScanPageImages.h"

#include <unistd.h>

#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DiskImageTools.h"
#include "ImageDiskScan.h"
#include "ProductAdapter/DRExchangeRecords.h"
#include "QListModelCommon.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// MakeDiskAroundVolume makes a disk of tagScanPageDisk::kDiskBytes around it.
constexpr uint64_t kVolumeBytes = 40 * kMiB;
// With 100 attempts and a 100 ms pause between them, retries span about ten seconds plus the
// listing time.
constexpr int kListingAttempts = 100;
constexpr auto kListingPause = std::chrono::milliseconds(100);

// Lists the drives of the choose index into rows; the first row pick takes, or
// -1. A listing taken while the engine lists its devices again holds none of
// them, so a listing without the row is taken again for a while.
template <typename Pick>
int ListAndFindRow(QListModelCommon& rows, int chooseIndex, Pick pick)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    const auto anyDrive = [](void*) { return true; };
    for (int attempt = 0; attempt < kListingAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kListingPause);
        // Rows are cleared before each attempt, so rows from an earlier attempt never reach pick.
        driver->DeleteAllListItems(&rows, 0, kListTypeFiles);
        driver->OnChooseButton(static_cast<E_CHOOSE_BUTTON_INDEX>(chooseIndex));
        // A nonzero result from GetDrives counts as a failed listing and is tried again.
        if (driver->GetDrives(&rows, anyDrive, nullptr) != 0) continue;
        for (int row = 0; row < rows.GetItemCount(); ++row)
            if (pick(row)) return row;
    }
    return -1;
}

}  // namespace

// m_kept is built from m_path, which works because m_path is declared first and so is set first.
CImageKeeper::CImageKeeper(std::string path) : m_path(std::move(path)), m_kept(m_path + ".whole")
{
    std::ifstream image(m_path, std::ios::binary);
    std::ofstream kept(m_kept, std::ios::binary | std::ios::trunc);
    kept << image.rdbuf();
    m_made = image.good() && kept.good();
}

CImageKeeper::~CImageKeeper()
{
    {
        std::ifstream whole(m_kept, std::ios::binary);
        // The file is opened for reading and writing without truncation, so the same file the
        // engine holds is rewritten in place from offset 0, and a cut image grows back to its kept
        // length.
        std::fstream image(m_path, std::ios::binary | std::ios::in | std::ios::out);
        image << whole.rdbuf();
        EXPECT_TRUE(image.good()) << "the image was not written back";
    }
    std::remove(m_kept.c_str());
}

bool CImageKeeper::CutTo(long long bytes) const { return ::truncate(m_path.c_str(), bytes) == 0; }

bool MakeScanPageDisk(const CTestFolder& folder, tagScanPageDisk& disk)
{
    const std::string volume = folder.File("fat32.img");
    disk.path = folder.File("disk.img");
    std::vector<std::string> files = {
        folder.Write("notes.txt", PatternFiller(3000, 'n')),
        folder.Write("report.txt", PatternFiller(70000, 'r')),
        folder.Write("keep.txt", PatternFiller(9000, 'k')),
        folder.Write("gone.txt", PatternFiller(5000, 'g')),
        "::",
    };
    // The steps short-circuit, so a later step never runs once an earlier one fails.
    const bool made = MakeFat32Image(volume, kVolumeBytes, 512, 1) && RunMtool("mcopy", volume, files) &&
                      RunMtool("mdel", volume, {"::gone.txt"}) && MakeDiskAroundVolume(disk.path, volume, "c");
    // The variable is set even when a step failed; SetUp then stops every case on s_made.
    setenv("TOLVAREC_DISK_IMAGES", disk.path.c_str(), 1);
    return made;
}

int ScanPageDiskRow(QListModelCommon& rows, int chooseIndex, bool wholeDisk, const std::string& image)
{
    return ListAndFindRow(rows, chooseIndex, [&rows, wholeDisk, &image](int row) {
        return IsScanPageDiskRow(rows, row, wholeDisk, image);
    });
}

int PartitionRowNamed(QListModelCommon& rows, int chooseIndex, const std::string& label)
{
    return ListAndFindRow(rows, chooseIndex, [&rows, &label](int row) {
        void* rowData = rows.GetItemData(row);
        if (!rowData) return false;
        tagDiskPartitionInfo info{};
        GetScanDrive()->GetDiskPartitionInfo(rowData, &info, false);
        // strnlen keeps the name inside the array even when it has no terminator.
        const std::string name(info.name, strnlen(info.name, sizeof(info.name)));
        // Kinds 0 and 1 are the whole-disk rows (as IsScanPageDiskRow treats them), so only other
        // kinds count as partitions.
        return info.kind != 0 && info.kind != 1 && name.find(label) != std::string::npos;
    });
}

bool IsScanPageDiskRow(QListModelCommon& rows, int row, bool wholeDisk, const std::string& image)
{
    if (row < 0 || row >= rows.GetItemCount() || !rows.GetItemData(row) || !RowReadsImage(rows, row, image))
        return false;
    tagDiskPartitionInfo info{};
    GetScanDrive()->GetDiskPartitionInfo(rows.GetItemData(row), &info, false);
    const bool whole = info.kind == 0 || info.kind == 1;
    // A partition row must also start at sector 2048; a whole-disk row needs no start check.
    return whole == wholeDisk && (whole || info.startSector == 2048);
}

bool WaitForScanRunning()
{
    return QTest::qWaitFor([] { return GetScanDrive()->GetTaskState(kThreadScan) == kThreadStateRunning; }, 20000);
}

CTestFolder* CScanPageDiskTest::s_folder = nullptr;
tagScanPageDisk* CScanPageDiskTest::s_disk = nullptr;
bool CScanPageDiskTest::s_made = false;

void CScanPageDiskTest::SetUpTestSuite()
{
    s_folder = new CTestFolder();
    s_disk = new tagScanPageDisk();
    s_made = MakeScanPageDisk(*s_folder, *s_disk);
}

void CScanPageDiskTest::TearDownTestSuite()
{
    delete s_disk;
    delete s_folder;
    s_disk = nullptr;
    s_folder = nullptr;
}

// When the suite's disk was not made, each case stops here before it touches the driver.
void CScanPageDiskTest::SetUp() { ASSERT_TRUE(s_made) << "the image tools failed"; }

namespace {

// The deep scan's hooks once the engine is wired: wiring sets every hook, so
// one set before the first scan driver is made would be overwritten when the
// scan starts, and a case run alone would neither hold nor shrink anything.
NORV::tagDeepScanHooks WiredDeepScanHooks()
{
    // This call is made only to wire the engine, so the hooks read next are the wired ones.
    GetScanDrive();
    return NORV::GetDeepScanHooks();
}

}  // namespace

CSmallReadWindows::CSmallReadWindows() : m_saved(WiredDeepScanHooks())
{
    NORV::tagDeepScanHooks hooks = m_saved;
    // 64 << 10 is 65 536 bytes per read window.
    hooks.windowBytes = 64 << 10;
    NORV::SetDeepScanHooks(hooks);
}

CSmallReadWindows::~CSmallReadWindows() { NORV::SetDeepScanHooks(m_saved); }

namespace {

std::mutex s_holdLock;
std::condition_variable s_holdEnded;
// Starts released, so a Hold reached with no CHeldDeepScans set up does not wait.
bool s_released = true;
bool s_holding = false;
bool s_heldTooLong = false;
constexpr auto kLongestHold = std::chrono::seconds(10);
NORV::IDRDeepScanFilter* (*s_createFilter)(NORV::CDRDeepScan*) = nullptr;
std::function<void(NORV::CDRDeepScan&)> s_stepBeforeCarving;

}  // namespace

CHeldDeepScans::CHeldDeepScans() : m_saved(WiredDeepScanHooks())
{
    {
        std::lock_guard<std::mutex> lock(s_holdLock);
        s_released = false;
        s_holding = false;
        s_heldTooLong = false;
        // The wired filter factory is saved so that Hold can still build the real filter after the
        // wait.
        s_createFilter = m_saved.createFilter;
    }
    NORV::tagDeepScanHooks hooks = m_saved;
    hooks.createFilter = &CHeldDeepScans::Hold;
    NORV::SetDeepScanHooks(hooks);
}

CHeldDeepScans::~CHeldDeepScans()
{
    // Release runs before the hooks are restored, so a scan waiting in Hold wakes and is not left
    // waiting.
    Release();
    NORV::SetDeepScanHooks(m_saved);
    std::lock_guard<std::mutex> lock(s_holdLock);
    EXPECT_FALSE(s_heldTooLong) << "a held deep scan went on by itself: nothing let it go";
}

void CHeldDeepScans::Release() { Release(nullptr); }

bool CHeldDeepScans::IsHolding()
{
    std::lock_guard<std::mutex> lock(s_holdLock);
    return s_holding;
}

void CHeldDeepScans::Release(std::function<void(NORV::CDRDeepScan&)> step)
{
    {
        std::lock_guard<std::mutex> lock(s_holdLock);
        s_released = true;
        // The step is stored under the same lock Hold reads it under.
        s_stepBeforeCarving = std::move(step);
    }
    s_holdEnded.notify_all();
}

NORV::IDRDeepScanFilter* CHeldDeepScans::Hold(NORV::CDRDeepScan* scan)
{
    std::unique_lock<std::mutex> lock(s_holdLock);
    // This is true only when the scan arrives before a release.
    s_holding = !s_released;
    // On a timeout, wait_for returns false while s_released is still false; the flag is recorded,
    // and the scan goes on anyway.
    if (!s_holdEnded.wait_for(lock, kLongestHold, [] { return s_released; })) s_heldTooLong = true;
    // std::exchange clears the step, so only the first scan through here runs it; it runs on the
    // scan's thread while s_holdLock is still held.
    if (s_stepBeforeCarving && scan) std::exchange(s_stepBeforeCarving, nullptr)(*scan);
    // Returns null when no filter factory was saved.
    return s_createFilter ? s_createFilter(scan) : nullptr;
}
