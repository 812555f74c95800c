// The disk the scanning page tests scan: an MBR disk whose one FAT32
// partition holds a few live files and one deleted file, offered to the
// process's scan driver through TOLVAREC_DISK_IMAGES, and the drive rows
// that stand for it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ImageDriveRow.h"
#include "Scaner/DRDeepScanHooks.h"
#include "TestFolder.h"

class QListModelCommon;

struct tagScanPageDisk {
    static constexpr unsigned long long kDiskBytes = 48ull * 1024 * 1024;
    static constexpr int kLiveFiles = 3;
    static constexpr int kDeletedFiles = 1;
    std::string path;
};

// Makes the disk in folder and offers it to the scan driver; false when the
// image tools failed. Call before the first GetScanDrive().
bool MakeScanPageDisk(const CTestFolder& folder, tagScanPageDisk& disk);

// Lists the drives of the choose index into rows and returns the row of the
// image (by default the one the process offers now): its whole-disk row, or
// its FAT32 partition; -1 when not listed.
int ScanPageDiskRow(QListModelCommon& rows, int chooseIndex, bool wholeDisk, const std::string& image = OfferedImage());
// Lists the drives of the choose index into rows and returns the first
// partition row whose name holds label; -1 when none is listed.
int PartitionRowNamed(QListModelCommon& rows, int chooseIndex, const std::string& label);
// Whether a listed row stands for the image: its whole-disk row, or its FAT32 partition.
bool IsScanPageDiskRow(QListModelCommon& rows, int row, bool wholeDisk, const std::string& image = OfferedImage());
// Waits for a started scan's task to run: a start first waits for a drive
// listing that is being refreshed, so the task may not run when it returns.
bool WaitForScanRunning();

// Keeps a copy of an image while a case cuts it short, and writes it back
// through the same file when it goes: the engine holds the image's
// descriptor, and later cases scan the whole image again.
class CImageKeeper {
public:
    explicit CImageKeeper(std::string path);
    ~CImageKeeper();
    CImageKeeper(const CImageKeeper&) = delete;
    CImageKeeper& operator=(const CImageKeeper&) = delete;

    bool Made() const { return m_made; }
    bool CutTo(long long bytes) const;

private:
    std::string m_path;
    std::string m_kept;
    bool m_made = false;
};

// The disk made once for a test program, offered to its scan driver.
class CScanPageDiskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static CTestFolder* s_folder;
    static tagScanPageDisk* s_disk;
    static bool s_made;
};

// Deep scans started while it lives read the smallest windows, each a place
// where the scan heeds a pause: the small disk's scan is then still under way
// when a case pauses it right after its start, however fast the machine.
class CSmallReadWindows {
public:
    CSmallReadWindows();
    ~CSmallReadWindows();
    CSmallReadWindows(const CSmallReadWindows&) = delete;
    CSmallReadWindows& operator=(const CSmallReadWindows&) = delete;

private:
    NORV::tagDeepScanHooks m_saved;
};

// Holds every deep scan started while it lives at the start of its carving,
// until Release() or its end, so a case can pause or close a scan that is
// certainly under way. A hold nobody lets go ends after ten seconds and fails
// the case: a scan that went on by itself is no scan the case steered.
class CHeldDeepScans {
public:
    CHeldDeepScans();
    ~CHeldDeepScans();
    CHeldDeepScans(const CHeldDeepScans&) = delete;
    CHeldDeepScans& operator=(const CHeldDeepScans&) = delete;

    static void Release();
    // Releases the held scan after running step on it, on the scan's own
    // thread, before it carves anything.
    static void Release(std::function<void(NORV::CDRDeepScan&)> step);
    // A scan has reached the hold: it has measured its drive and not carved.
    static bool IsHolding();

private:
    static NORV::IDRDeepScanFilter* Hold(NORV::CDRDeepScan* scan);

    NORV::tagDeepScanHooks m_saved;
};
