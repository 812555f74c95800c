// The bed of the recovery dialog's tests: a FAT32 and an NTFS disk made
// here and scanned by the process's scan driver, the steps that tick and
// recover their files, and fake descriptions of where a folder lies.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "CEndingSignals.h"
#include "CExportFileDialog.h"
#include "CExportPathSelectWidget.h"
#include "CExportResultModel.h"
#include "CExportTaskWidget.h"
#include "CMessageDialog.h"
#include "DiskImageTools.h"
#include "EndingSignals.h"
#include "EngineProgress.h"
#include "FailingReadHolder.h"
#include "FileSystem/IDRFileSystem.h"
#include "GatedReadHolder.h"
#include "ImageDiskScan.h"
#include "ImageDriveRow.h"
#include "ListRowRecord.h"
#include "ModalDialog.h"
#include "NobodyHome.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRDestinationVolume.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "ProductAdapter/DRSelection.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "ProgressPercent.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "RecordingOpener.h"
#include "RecoveryRun.h"
#include "ScanDriverTestBed.h"
#include "ScannedViews.h"
#include "ScopedEnv.h"
#include "Screenshot.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/DRSelectionTotalsHook.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

inline constexpr uint64_t kMiB = 1024 * 1024;
inline constexpr uint64_t kVolumeBytes = 40 * kMiB;
inline const char kDone[] = "数据恢复已完成";
inline const char kProblems[] = "数据恢复已完成，导出过程可能存在异常";
inline const char kNothingRecovered[] = "数据恢复失败，没有文件被完整恢复";
inline const char kOnScannedDrive[] = "数据恢复失败：保存位置位于正在恢复的磁盘上，没有写入任何文件";

struct tagFixtureFile {
    const char* name;
    size_t bytes;
    char seed;
};
// The block cases of the single-file copy: none, one whole block, a block and
// a remainder, and one that publishes progress twice.
inline const tagFixtureFile kFiles[] = {
    {"zero.bin", 0, 'z'},
    {"one.bin", kMiB, 'o'},
    {"half.bin", kMiB + kMiB / 2, 'h'},
    {"twelve.bin", 12 * kMiB, 't'},
};
inline constexpr unsigned kFileCount = 4;
// Copies of the FAT32 disk, one for each case whose disk goes (pulled out,
// or stops answering while it keeps its size).
inline const char* const kDisksThatGo[] = {
    "gone-before.img",  "gone-during.img",  "gone-dialog.img",  "gone-copied.img",  "gone-deep.img",
    "stops-before.img", "stops-during.img", "stops-dialog.img", "stops-copied.img", "stops-deep.img"};

inline NORV::tagDestinationVolume g_destination;
inline bool g_describable = true;
inline std::string g_describedPath;

inline bool DescribeAsGiven(const char* path, NORV::tagDestinationVolume& out)
{
    g_describedPath = path;
    out = g_destination;
    return g_describable;
}

// Where the fake description puts a folder.
enum class ePlace { kElsewhere, kScannedImage, kNtfs, kNtfsOnScannedImage, kUnresolvable, kUntraceable };

inline QString Utf8(const char* text) { return QString::fromUtf8(text); }

inline std::vector<CExportFileItem> Rows(CExportTaskWidget& page)
{
    std::vector<CExportFileItem> rows;
    auto* model = static_cast<CExportResultModel*>(page.findChild<QTableView*>("exportResultTable")->model());
    for (const CExportFileItem* item : model->GetExportFileItemList()) rows.push_back(*item);
    return rows;
}

inline QString Status(CExportTaskWidget& page)
{
    return page.findChild<QLabel*>("exportStatusLabel")->text().remove(QRegularExpression("<[^>]*>"));
}

inline bool WaitFinished(CExportTaskWidget& page)
{
    return QTest::qWaitFor([&page] { return page.IsFinished(); }, 60000);
}

inline bool OpenOffered(CExportTaskWidget& page)
{
    return !page.findChild<QPushButton*>("exportOpenButton")->isHidden();
}

// Leaf name -> bytes of every file below root.
inline std::map<std::string, std::string> LeavesBelow(const std::string& root)
{
    std::map<std::string, std::string> leaves;
    for (const auto& file : FilesBelow(root)) leaves[file.first.substr(file.first.rfind('/') + 1)] = file.second;
    return leaves;
}

// The FAT32 and the NTFS disk, made once for the program and offered to
// its scan driver; a case scans one and recovers from it.
class ExportRecoveryTest : public ::testing::Test, protected CScannedViews {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder();
        std::vector<std::string> paths;
        for (const tagFixtureFile& file : kFiles)
            paths.push_back(s_folder->Write(file.name, PatternFiller(file.bytes, file.seed)));
        const std::string fatVolume = s_folder->File("fat32.img");
        s_fatDisk = s_folder->File("fat-disk.img");
        std::vector<std::string> copy = paths;
        copy.push_back("::");
        s_made = MakeFat32Image(fatVolume, kVolumeBytes, 512, 1) && RunMtool("mcopy", fatVolume, copy) &&
                 MakeDiskAroundVolume(s_fatDisk, fatVolume, "c");
        std::string images = s_fatDisk;
        // A disk that goes stays gone for the engine: each case that pulls
        // one out has a copy of its own.
        for (const char* disk : kDisksThatGo) {
            s_made = s_made && MakeDiskAroundVolume(s_folder->File(disk), fatVolume, "c");
            images += ":" + s_folder->File(disk);
        }
        // The NTFS volume is written through ntfs-3g, where FUSE works.
        const std::string ntfsVolume = s_folder->File("ntfs.img");
        const std::string mountPoint = s_folder->File("mnt");
        if (s_made && MakeNtfsImage(ntfsVolume, kVolumeBytes, 512, 4096, "NTVOL") &&
            mkdir(mountPoint.c_str(), 0755) == 0) {
            CFuseNtfsMount mount(ntfsVolume, mountPoint);
            bool written = !mount.Path().empty();
            for (const tagFixtureFile& file : kFiles)
                if (file.bytes <= 2 * kMiB) written = written && CopyInto(mount.Path(), file);
            s_ntfsMade =
                written && mount.Unmount() && MakeDiskAroundVolume(s_folder->File("ntfs-disk.img"), ntfsVolume, "7");
            if (s_ntfsMade) images += ":" + s_folder->File("ntfs-disk.img");
            s_ntfsDisk = s_folder->File("ntfs-disk.img");
        }
        for (const std::string& path : paths) std::remove(path.c_str());
        std::remove(fatVolume.c_str());
        std::remove(ntfsVolume.c_str());
        setenv("TOLVAREC_DISK_IMAGES", images.c_str(), 1);
    }
    static bool CopyInto(const std::string& mount, const tagFixtureFile& file)
    {
        FILE* out = std::fopen((mount + "/" + file.name).c_str(), "wb");
        if (!out) return false;
        const std::string bytes = PatternFiller(file.bytes, file.seed);
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        return std::fclose(out) == 0 && ok;
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(s_made) << "the image tools failed"; }

    void TearDown() override
    {
        NORV::SetDestinationDescriber(nullptr);
        g_describable = true;
        Forget();
    }

    // Scans the partition whose drive row starts with `prefix` of the disk
    // image (by default the FAT32 or the NTFS disk).
    bool Scan(const char* prefix, const std::string& disk = std::string())
    {
        const auto own = [this, prefix, &disk](int row) {
            char text[520] = {};
            m_drives.GetItemText(row, 0, text, 512);
            if (std::string(text).rfind(prefix, 0) != 0) return false;
            return disk.empty() ? RowReadsImage(m_drives, row, s_fatDisk) || RowReadsImage(m_drives, row, s_ntfsDisk)
                                : RowReadsImage(m_drives, row, disk);
        };
        return ChooseDrive(own) && ScanChosenDrive();
    }

    // Scans the whole disk image deep, as the deep road does: the volume is
    // one the scan finds on it.
    bool ScanDeep(const std::string& disk)
    {
        const auto whole = [this, &disk](int row) {
            if (!RowReadsImage(m_drives, row, disk)) return false;
            tagDiskPartitionInfo info{};
            GetScanDrive()->GetDiskPartitionInfo(m_drives.GetItemData(row), &info, false);
            return info.kind == 0 || info.kind == 1;
        };
        return ChooseDrive(whole, kChooseDeep) && ScanChosenDrive();
    }

    // Runs the progress page over the ticked tree into destination.
    void RecoverChecked(CExportTaskWidget& page, const std::string& destination, unsigned fileCount)
    {
        page.Initialize(QString::fromStdString(destination), kTreePath, nullptr, &m_pathTree, &m_typeTree,
                        &m_deletedTree, false, fileCount, nullptr, QString());
        ASSERT_TRUE(WaitFinished(page));
    }

    // Runs the progress page's single-file form over the record into destination.
    void RecoverOne(CExportTaskWidget& page, const std::string& destination, const tagSTD_FILEINFO& record)
    {
        page.Initialize(QString::fromStdString(destination), kTreePath, &m_list, &m_pathTree, &m_typeTree,
                        &m_deletedTree, false, 1, &record, Utf8("half.bin"));
        ASSERT_TRUE(WaitFinished(page));
    }

    // The scanned drive answers `answered` more bytes, then every read
    // fails as it does once the disk went the way given.
    static bool PullScannedDisk(uint64_t answered, eDiskGoes how = eDiskGoes::kPulledOut)
    {
        const NORV::CDRRefPtr<NORV::IDRFileHandle> device = ScannedDisk();
        return device && PullOut(*device, answered, how);
    }

    // The scanned drive's handle; null when there is none.
    static NORV::CDRRefPtr<NORV::IDRFileHandle> ScannedDisk()
    {
        auto* adapter =
            static_cast<NORV::CDRProductAdapter*>(static_cast<CDataRecoveryScanDriver*>(GetScanDrive())->GetAdapter());
        return NORV::FileHandleOf(NORV::CDRRefPtr<NORV::IDRFileSystem>::Adopt(adapter->GetScanFileSystem()).Get());
    }

    // Holds the recovery the page started over a gated disk: once the
    // engine waits at the gate the page holds it, then the gate opens, so
    // the recovery is running, whatever the machine's speed, until stopped.
    static void HoldAtTheGate(CExportTaskWidget& page, CReadGate& gate)
    {
        ASSERT_TRUE(gate->WaitForReader(std::chrono::seconds(30))) << "the recovery read nothing";
        ASSERT_TRUE(page.IsRunning());
        page.Hold(true);
        gate->Open();
    }

    void Describe(ePlace place)
    {
        struct stat image {};
        ASSERT_EQ(stat(s_fatDisk.c_str(), &image), 0);
        g_destination = NORV::tagDestinationVolume();
        g_describable = place != ePlace::kUnresolvable;
        const diskarb::StorageExtent onImage{image.st_dev, image.st_ino, 0, diskarb::StorageExtent::kToTheEnd};
        const bool onScanned = place == ePlace::kScannedImage || place == ePlace::kNtfsOnScannedImage;
        g_destination.storage = onScanned ? diskarb::StorageTrace{diskarb::eStorageKind::kTraced, {onImage}}
                                : place == ePlace::kUntraceable
                                    ? diskarb::StorageTrace{}
                                    : diskarb::StorageTrace{diskarb::eStorageKind::kNoBlockDevice, {}};
        if (place == ePlace::kNtfs || place == ePlace::kNtfsOnScannedImage) {
            g_destination.described = true;
            g_destination.fileSystem = 7;
        }
        NORV::SetDestinationDescriber(&DescribeAsGiven);
    }

    inline static CTestFolder* s_folder = nullptr;
    inline static bool s_made = false;
    inline static bool s_ntfsMade = false;
    inline static std::string s_fatDisk;
    inline static std::string s_ntfsDisk;
};

// The dated folder below destination, with exactly one "/" before it.
inline void ExpectDatedFolder(const std::string& destination, const QString& folder)
{
    std::string base = destination;
    while (!base.empty() && base.back() == '/') base.pop_back();
    const QRegularExpression shape("^" + QRegularExpression::escape(QString::fromStdString(base)) +
                                   "/\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d/$");
    EXPECT_TRUE(shape.match(folder).hasMatch()) << folder.toStdString();
}
