/*
 * Builds the disk that the search tests scan and runs one scan of it for each suite.
 * MakeSearchDisk formats a FAT32 volume image, creates each folder named in SearchFiles, copies
 * every file in with a filled body and a fixed modification time, then wraps the volume in a disk
 * image that TOLVAREC_DISK_IMAGES points to. CSearchDiskTest makes that disk once, scans it
 * through ScanBrowserDisk into its static drive list, and on teardown undoes this in reverse
 * before deleting the scan driver. SetUp stops every case when either the disk or the scan failed.
 */
#include "SearchDisk.h"

#include <sys/stat.h>
#include <utime.h>

#include <QDateTime>

#include <cstdlib>
#include <ctime>
#include <set>

#include "BrowserDisk.h"
#include "CDataScanWidget.h"
#include "DiskImageTools.h"
#include "ImageDiskScan.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// At 40 MiB the volume has room for every file in SearchFiles, the 11 MiB one included.
constexpr uint64_t kVolumeBytes = 40 * kMiB;

// "Docs/Annual Report.docx" gives "Docs"; "report.txt" gives an empty string, so files at the root
// need no folder made.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool SetModified(const std::string& local, const tagSearchFile& file)
{
    // Noon UTC keeps the file's calendar day the same under any time offset of up to 12 hours.
    const QDateTime noon(QDate(file.year, file.month, file.day), QTime(12, 0), Qt::UTC);
    utimbuf times{};
    times.actime = times.modtime = static_cast<time_t>(noon.toSecsSinceEpoch());
    // Both the access and modification times are set; false comes back when utime fails.
    return utime(local.c_str(), &times) == 0;
}

}  // namespace

// The sizes 102399, 102400 and 102401 sit one byte below, at and above 100 KiB, and 11 MiB is well
// past it; the list is built once and shared by every caller.
const std::vector<tagSearchFile>& SearchFiles()
{
    // clang-format off
    static const std::vector<tagSearchFile> files = {
        {"report.txt", 3000, 2023, 5, 1},
        {"Docs/Annual Report.docx", 5000, 2023, 5, 2},
        {"a.jpg", 4000, 2023, 5, 3},
        {"below.bin", 102399, 2022, 1, 10},
        {"exact.bin", 102400, 2022, 1, 10},
        {"above.bin", 102401, 2022, 1, 10},
        {"big.bin", 11 * kMiB, 2022, 1, 10},
    };
    // clang-format on
    return files;
}

bool MakeSearchDisk(const CTestFolder& folder)
{
    // TZ is set and tzset called so that the times written and the days read back both use UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    const std::string volume = folder.File("fat32.img");
    const std::string disk = folder.File("disk.img");
    // The variable must be set before the scan driver is first fetched, so that the driver sees
    // the disk.
    setenv("TOLVAREC_DISK_IMAGES", disk.c_str(), 1);
    if (!MakeFat32Image(volume, kVolumeBytes, 512, 1)) return false;
    std::set<std::string> folders;
    // A set makes each folder once, even when several files share it, and creates them before any
    // file is copied into them.
    for (const tagSearchFile& file : SearchFiles())
        if (!FolderOf(file.path).empty()) folders.insert(FolderOf(file.path));
    for (const std::string& f : folders)
        if (!RunMtool("mmd", volume, {"::" + f})) return false;
    for (const tagSearchFile& file : SearchFiles()) {
        // Each file body is written to one local name that is reused for every file; the filler is
        // seeded with the first character of the path, 'a' for "a.jpg".
        const std::string local = folder.Write("content.bin", PatternFiller(file.bytes, file.path[0]));
        // -m keeps the local file's modification time.
        if (!SetModified(local, file) || !RunMtool("mcopy", volume, {"-m", local, "::" + file.path})) return false;
    }
    return MakeDiskAroundVolume(disk, volume, "c");
}

CTestFolder* CSearchDiskTest::s_folder = nullptr;
QListModelCommon* CSearchDiskTest::s_drives = nullptr;
CDataScanWidget* CSearchDiskTest::s_scan = nullptr;
bool CSearchDiskTest::s_made = false;

void CSearchDiskTest::SetUpTestSuite()
{
    s_folder = new CTestFolder();
    s_made = MakeSearchDisk(*s_folder);
    s_drives = new QListModelCommon();
    // The scan runs only on a made disk; release() leaves the scan widget to TearDownTestSuite to
    // delete.
    if (s_made) s_scan = ScanBrowserDisk(*s_drives, false).release();
}

void CSearchDiskTest::TearDownTestSuite()
{
    // The scan widget is uninitialized before it is deleted.
    if (s_scan) s_scan->Uninitialize(true);
    delete s_scan;
    s_scan = nullptr;
    // The drive list's items are removed through the driver that added them before the model is
    // deleted.
    GetScanDrive()->DeleteAllListItems(s_drives, 0, kListTypeFiles);
    delete s_drives;
    s_drives = nullptr;
    delete s_folder;
    s_folder = nullptr;
    // The driver goes as at the application's end, its threads with it.
    DelScanDrive(GetScanDrive());
}

void CSearchDiskTest::SetUp()
{
    // A failure here stops each case before its body runs, and the message tells which stage
    // failed.
    ASSERT_TRUE(s_made) << "the image tools failed";
    ASSERT_NE(s_scan, nullptr) << "the scan failed";
}
