/*
 * Builds the disk images the result-page tests scan and runs a scan over one. A fixed list of
 * files, deleted ones and pictures among them, is copied with mtools onto a 40 MiB FAT32 volume,
 * the deleted ones removed afterwards, and the volume wrapped in a disk image whose path is put in
 * TOLVAREC_DISK_IMAGES. BrowserTotalsBelow gives the file counts and bytes the tests expect below
 * a folder, from the same list. ScanBrowserDisk opens a scan page on the disk's row and waits for
 * its first reply.
 */
#include "BrowserDisk.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <set>

#include "CDataScanWidget.h"
#include "DiskImageTools.h"
#include "ImageDiskScan.h"
#include "ScanPageImages.h"
#include "TestPictures.h"
#include "WorkflowVocabulary.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kVolumeBytes = 40 * kMiB;
// Many holds 300 files, f1000 to f1299, of 600 to 899 bytes.
constexpr int kManyFiles = 300;
constexpr int kAllTypes = 2147483647;

// Each entry is path, bytes, deleted, picture; pictures list 0 bytes because their content comes
// from PictureOf.
std::vector<tagBrowserFile> MakeFiles()
{
    std::vector<tagBrowserFile> files = {
        {"top.txt", 2000, false, false},
        {"gone.txt", 4000, true, false},
        {"Docs/a.txt", 3000, false, false},
        {"Docs/b.txt", 5000, false, false},
        {"Docs/old.txt", 900, true, false},
        {"Docs/Sub/c.txt", 7000, false, false},
        {"$RECYCLE.BIN/$RAB12CD.txt", 1100, false, false},
        {"Pics/wide.png", 0, false, true},
        {"Pics/tall.png", 0, false, true},
        {"Pics/square.png", 0, false, true},
    };
    // Texts for the icon view: one of megabytes among small ones, so large
    // that laying all of it out would hold the window for seconds.
    files.push_back({"Texts/large.txt", 12 * kMiB, false, false});
    for (const char* name : {"Texts/t1.txt", "Texts/t2.txt", "Texts/t3.txt", "Texts/t4.txt"})
        files.push_back({name, 700, false, false});
    for (int i = 0; i < kManyFiles; ++i)
        files.push_back({"Many/f" + std::to_string(1000 + i) + ".txt", size_t(600 + i), false, false});
    return files;
}

std::string PictureOf(const std::string& path)
{
    if (path == "Pics/wide.png") return PngBytes(400, 120);
    if (path == "Pics/tall.png") return PngBytes(60, 200);
    // Wide and tall have their own sizes; every other picture is 300 by 300.
    return PngBytes(300, 300);
}

std::string ContentOf(const tagBrowserFile& file)
{
    // Text content is built by PatternFiller from the size and the path's first character.
    return file.picture ? PictureOf(file.path) : PatternFiller(file.bytes, file.path[0]);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // Docs/Sub/c.txt gives Docs/Sub, then Docs, then empty for a root entry.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

const std::vector<tagBrowserFile>& BrowserFiles()
{
    // Built on the first call and shared by every later one.
    static const std::vector<tagBrowserFile> files = MakeFiles();
    return files;
}

tagBrowserTotals BrowserTotalsBelow(const std::string& folder)
{
    tagBrowserTotals totals;
    for (const tagBrowserFile& file : BrowserFiles()) {
        // An empty folder means the whole disk; otherwise a path must start with the folder and a
        // slash, so Docs does not take in Docs2. Deleted files count too.
        if (!folder.empty() && file.path.rfind(folder + "/", 0) != 0) continue;
        ++totals.files;
        // Pictures count their encoded PNG size, as their listed bytes are 0.
        totals.bytes += file.picture ? PictureOf(file.path).size() : file.bytes;
    }
    return totals;
}

bool MakeBrowserDisk(const CTestFolder& folder)
{
    const std::string volume = folder.File("fat32.img");
    const std::string disk = folder.File("disk.img");
    // Set before the image exists; each call overwrites it.
    setenv("TOLVAREC_DISK_IMAGES", disk.c_str(), 1);
    if (!MakeFat32Image(volume, kVolumeBytes, 512, 1)) return false;
    std::set<std::string> folders;
    for (const tagBrowserFile& file : BrowserFiles())
        for (std::string f = FolderOf(file.path); !f.empty(); f = FolderOf(f)) folders.insert(f);
    for (const std::string& f : folders)  // parents sort before their children
        if (!RunMtool("mmd", volume, {"::" + f})) return false;
    // One mcopy per run of files in one folder, in the list's order: the
    // clusters are laid out as file-by-file copies lay them, at a fraction of
    // the cost (each mtools start reads the whole FAT).
    std::vector<std::string> gone;
    const std::vector<tagBrowserFile>& files = BrowserFiles();
    // first is the index of a run's first file and run numbers its staging folder. Files of one
    // folder go in one run only while they stand together in the list: top and gone make run 0,
    // the three Docs files run 1, Docs/Sub run 2.
    for (size_t first = 0, run = 0; first < files.size(); ++run) {
        const std::string target = FolderOf(files[first].path);
        const std::string stage = "stage" + std::to_string(run);
        folder.MakeFolder(stage);
        std::vector<std::string> args;
        size_t next = first;
        for (; next < files.size() && FolderOf(files[next].path) == target; ++next) {
            const std::string& path = files[next].path;
            // Staged under the name relative to the target folder, so mcopy lands it straight in
            // that folder.
            args.push_back(folder.Write(stage + "/" + path.substr(target.empty() ? 0 : target.size() + 1),
                                        ContentOf(files[next])));
            // Deleted files are copied like the rest, so they take clusters, and then go in one
            // mdel at the end.
            if (files[next].deleted) gone.push_back("::" + path);
        }
        // The destination comes last; root files have an empty target, giving ::/.
        args.push_back("::/" + target);
        if (!RunMtool("mcopy", volume, args)) return false;
        first = next;
    }
    // mdel runs only when there is something to delete.
    return (gone.empty() || RunMtool("mdel", volume, gone)) && MakeDiskAroundVolume(disk, volume, "c");
}

bool MakeHugeFolderDisk(const CTestFolder& folder, int files)
{
    const std::string volume = folder.File("fat32.img");
    const std::string disk = folder.File("disk.img");
    setenv("TOLVAREC_DISK_IMAGES", disk.c_str(), 1);
    if (!MakeFat32Image(volume, kVolumeBytes, 512, 1)) return false;
    // One mcopy of the whole folder: a call per file would take minutes.
    const std::string huge = folder.MakeFolder("Huge");
    // Three files would give F10000.TXT, F10001.TXT and F10002.TXT, each holding "h".
    for (int i = 0; i < files; ++i) folder.Write("Huge/F" + std::to_string(10000 + i) + ".TXT", "h");
    const std::string small = folder.MakeFolder("Small");
    folder.Write("Small/A.TXT", "s");
    // -s copies Huge and Small with their contents into the root.
    return RunMtool("mcopy", volume, {"-s", huge, small, "::"}) && MakeDiskAroundVolume(disk, volume, "c");
}

std::unique_ptr<CDataScanWidget> ScanBrowserDisk(QListModelCommon& drives, bool deep, const std::string& disk)
{
    // Deep scans pass 2 and others 0; with no disk given, the image from OfferedImage is used.
    const int row = ScanPageDiskRow(drives, deep ? 2 : 0, deep, disk.empty() ? OfferedImage() : disk);
    if (row < 0) return nullptr;
    auto page = std::make_unique<CDataScanWidget>(nullptr);
    // The spy is attached before Initialize so a code sent at once is not missed.
    QSignalSpy codes(page.get(), &CDataScanWidget::signalDataScanReturn);
    // The process id in the drive name keeps it apart from other processes running at once.
    QString driveName = QString("B%1:").arg(QCoreApplication::applicationPid());
    page->Initialize(deep ? kModeDeep : kModeDeleted, nullptr, &drives, row, 0, kAllTypes, driveName);
    // Polls every 20 ms for up to 120 seconds and stops at the first code.
    for (int waited = 0; codes.isEmpty() && waited < 120000; waited += 20) QTest::qWait(20);
    // The saved scan record is removed whatever the outcome.
    if (!page->GetScanRecordFile().isEmpty()) QFile::remove(page->GetScanRecordFile());
    // Null on timeout or when the first code is not kDataScanResults.
    if (codes.isEmpty() || codes.takeFirst().at(0).toInt() != kDataScanResults) return nullptr;
    return page;
}
