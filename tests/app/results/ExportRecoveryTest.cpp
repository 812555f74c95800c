// The recovery dialog over disks scanned by the process's scan driver: a
// FAT32 and an NTFS volume made here. Checked items go through the engine's
// recovery task, one file through the page's worker; the destination page
// is checked against fake descriptions of where a folder lies.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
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
#include "CExportFileThread.h"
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
#include "ScopedEnv.h"
#include "Screenshot.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/DRSelectionTotalsHook.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kVolumeBytes = 40 * kMiB;
const char kDone[] = "数据恢复已完成";
const char kProblems[] = "数据恢复已完成，导出过程可能存在异常";
const char kNothingRecovered[] = "数据恢复失败，没有文件被完整恢复";
const char kOnScannedDrive[] = "数据恢复失败：保存位置位于正在恢复的磁盘上，没有写入任何文件";

struct tagFixtureFile {
    const char* name;
    size_t bytes;
    char seed;
};
// The block cases of the single-file copy: none, one whole block, a block and
// a remainder, and one that publishes progress twice.
const tagFixtureFile kFiles[] = {
    {"zero.bin", 0, 'z'},
    {"one.bin", kMiB, 'o'},
    {"half.bin", kMiB + kMiB / 2, 'h'},
    {"twelve.bin", 12 * kMiB, 't'},
};
constexpr unsigned kFileCount = 4;
// Copies of the FAT32 disk, one for each case whose disk goes (pulled out,
// or stops answering while it keeps its size).
const char* const kDisksThatGo[] = {"gone-before.img",  "gone-during.img",  "gone-dialog.img",
                                    "stops-before.img", "stops-during.img", "stops-dialog.img"};

tagDestinationVolume g_destination;
bool g_describable = true;
std::string g_describedPath;

bool DescribeAsGiven(const char* path, tagDestinationVolume& out)
{
    g_describedPath = path;
    out = g_destination;
    return g_describable;
}

// Where the fake description puts a folder.
enum class ePlace { kElsewhere, kScannedImage, kNtfs, kNtfsOnScannedImage, kUnresolvable };

QString Utf8(const char* text) { return QString::fromUtf8(text); }

std::vector<CExportFileItem> Rows(CExportTaskWidget& page)
{
    std::vector<CExportFileItem> rows;
    auto* model = static_cast<CExportResultModel*>(page.findChild<QTableView*>("exportResultTable")->model());
    for (const CExportFileItem* item : model->GetExportFileItemList()) rows.push_back(*item);
    return rows;
}

QString Status(CExportTaskWidget& page)
{
    return page.findChild<QLabel*>("exportStatusLabel")->text().remove(QRegularExpression("<[^>]*>"));
}

bool WaitFinished(CExportTaskWidget& page)
{
    return QTest::qWaitFor([&page] { return page.IsFinished(); }, 60000);
}

bool OpenOffered(CExportTaskWidget& page) { return !page.findChild<QPushButton*>("exportOpenButton")->isHidden(); }

// Leaf name -> bytes of every file below root.
std::map<std::string, std::string> LeavesBelow(const std::string& root)
{
    std::map<std::string, std::string> leaves;
    for (const auto& file : FilesBelow(root)) leaves[file.first.substr(file.first.rfind('/') + 1)] = file.second;
    return leaves;
}

class ExportRecoveryTest : public ::testing::Test {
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
        SetDestinationDescriber(nullptr);
        g_describable = true;
        IDataRecoveryScanDriver* driver = GetScanDrive();
        if (!m_scanned) return;
        m_list.StopReads();
        driver->DeleteAllListItems(&m_list, 0, kListTypeFiles);
        driver->DeleteAllListItems(&m_drives, 0, kListTypeFiles);
        for (QTreeItemModelEx* tree : {&m_pathTree, &m_typeTree, &m_deletedTree}) driver->DeleteAllTreeItem(tree);
        driver->UpdateFunctionStep(2, 1, &m_drives, nullptr, nullptr, nullptr, nullptr);
    }

    tagTreeListInfo Views()
    {
        tagTreeListInfo views;
        views.pList = &m_list;
        views.pPathTree = &m_pathTree;
        views.pFileTypeTree = &m_typeTree;
        views.pDeletedTree = &m_deletedTree;
        return views;
    }

    // Scans the partition whose drive row starts with `prefix` of the disk
    // image (by default the FAT32 or the NTFS disk).
    bool Scan(const char* prefix, const std::string& disk = std::string())
    {
        const auto own = [this, &disk](int row) {
            return disk.empty() ? RowReadsImage(m_drives, row, s_fatDisk) || RowReadsImage(m_drives, row, s_ntfsDisk)
                                : RowReadsImage(m_drives, row, disk);
        };
        IDataRecoveryScanDriver* driver = GetScanDrive();
        driver->OnChooseButton(kChooseDeleted);
        if (driver->GetDrives(
                &m_drives, [](void*) { return true; }, nullptr) != 0)
            return false;
        char text[520] = {};
        for (int row = 0; row < m_drives.GetItemCount(); ++row) {
            std::memset(text, 0, sizeof(text));
            m_drives.GetItemText(row, 0, text, 512);
            if (std::string(text).rfind(prefix, 0) == 0 && own(row)) m_drives.m_nSelectItem = row;
        }
        if (m_drives.m_nSelectItem < 0) return false;
        if (driver->UpdateFunctionStep(1, 2, &m_drives, nullptr, nullptr, nullptr, nullptr) != 1) return false;
        for (E_TREE_TYPE type : {kTreePath, kTreeFileType, kTreeDeleted}) InitTree(nullptr, type, Views());
        driver->StartScan(Views(), 0);
        m_scanned = true;
        return WaitForTaskEnd(*driver, kThreadScan);
    }

    // Visits every item of the path tree until visit answers true.
    bool AnyPathItem(const std::function<bool(QStandardItem*)>& visit)
    {
        std::vector<QStandardItem*> stack = {m_pathTree.invisibleRootItem()};
        while (!stack.empty()) {
            QStandardItem* parent = stack.back();
            stack.pop_back();
            for (int i = 0; i < parent->rowCount(); ++i) {
                stack.push_back(parent->child(i));
                if (visit(parent->child(i))) return true;
            }
        }
        return false;
    }

    // Ticks every item of the path tree and every file of its folders, as
    // the tree's check boxes do.
    void TickPathTree()
    {
        AnyPathItem([this](QStandardItem* item) {
            m_pathTree.SetCheck(item, kItemChecked);
            void* data = m_pathTree.GetItemData(item);
            uint64_t word = 0;
            if (!data || !GetTreePara(data, kTreePath, word)) return false;
            auto* bits = static_cast<uint8_t*>(GetCheckState(data, kTreePath));
            for (uint32_t b = 0; bits && b < CheckWordCount(word); ++b)
                bits[b / 8] |= static_cast<uint8_t>(1u << (b % 8));
            return false;
        });
    }

    // The detail record of a file the scan found, from the folder listing
    // that holds the fixture's files.
    bool RecordOf(const std::string& name, tagSTD_FILEINFO& record)
    {
        IDataRecoveryScanDriver* driver = GetScanDrive();
        return AnyPathItem([&](QStandardItem* item) {
            driver->DeleteAllListItems(&m_list, 0, kListTypeFiles);
            if (driver->StartShowTreeChild(item, kTreePath, Views(), 0) != 0 ||
                !WaitForTaskEnd(*driver, kThreadListing))
                return false;
            for (int row = 0; row < m_list.GetItemCount(); ++row) {
                if (m_list.data(m_list.index(row), QListModelCommon::kRoleName).toString().toStdString() != name)
                    continue;
                FileInfoFdt2Std(&record, RowRecordFileId(m_list.GetItemData(row)));
                return true;
            }
            return false;
        });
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
        const CDRRefPtr<IDRFileHandle> device = ScannedDisk();
        return device && PullOut(*device, answered, how);
    }

    // The scanned drive's handle; null when there is none.
    static CDRRefPtr<IDRFileHandle> ScannedDisk()
    {
        auto* adapter =
            static_cast<CDRProductAdapter*>(static_cast<CDataRecoveryScanDriver*>(GetScanDrive())->GetAdapter());
        return FileHandleOf(CDRRefPtr<IDRFileSystem>::Adopt(adapter->GetScanFileSystem()).Get());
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
        g_destination = tagDestinationVolume();
        g_describable = place != ePlace::kUnresolvable;
        const diskarb::StorageExtent onImage{image.st_dev, image.st_ino, 0, diskarb::StorageExtent::kToTheEnd};
        const bool onScanned = place == ePlace::kScannedImage || place == ePlace::kNtfsOnScannedImage;
        g_destination.storage = onScanned ? diskarb::StorageTrace{diskarb::eStorageKind::kTraced, {onImage}}
                                          : diskarb::StorageTrace{diskarb::eStorageKind::kNoBlockDevice, {}};
        if (place == ePlace::kNtfs || place == ePlace::kNtfsOnScannedImage) {
            g_destination.described = true;
            g_destination.fileSystem = 7;
        }
        SetDestinationDescriber(&DescribeAsGiven);
    }

    static CTestFolder* s_folder;
    static bool s_made;
    static bool s_ntfsMade;
    static std::string s_fatDisk;
    static std::string s_ntfsDisk;

    bool m_scanned = false;
    QListModelCommon m_drives;
    QListModelCommon m_list;
    QTreeItemModelEx m_pathTree{kTreePath, false};
    QTreeItemModelEx m_typeTree{kTreeFileType, false};
    QTreeItemModelEx m_deletedTree{kTreeDeleted, false};
};

CTestFolder* ExportRecoveryTest::s_folder = nullptr;
bool ExportRecoveryTest::s_made = false;
bool ExportRecoveryTest::s_ntfsMade = false;
std::string ExportRecoveryTest::s_fatDisk;
std::string ExportRecoveryTest::s_ntfsDisk;

// The dated folder below destination, with exactly one "/" before it.
void ExpectDatedFolder(const std::string& destination, const QString& folder)
{
    std::string base = destination;
    while (!base.empty() && base.back() == '/') base.pop_back();
    const QRegularExpression shape("^" + QRegularExpression::escape(QString::fromStdString(base)) +
                                   "/\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d/$");
    EXPECT_TRUE(shape.match(folder).hasMatch()) << folder.toStdString();
}

}  // namespace

TEST_F(ExportRecoveryTest, CheckedFilesComeBackIntoTheDatedFolder)
{
    struct tagCase {
        const char* prefix;
        const char* slash;
        unsigned files;
    };
    // The NTFS volume holds the small files only.
    const tagCase kCases[] = {{"(FAT32)", "", kFileCount}, {"(NTFS)", "/", 3}};
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.prefix);
        if (std::string(c.prefix) == "(NTFS)" && !s_ntfsMade) {
            std::printf("NTFS case skipped: FUSE does not work here\n");
            continue;
        }
        TearDown();
        ASSERT_TRUE(Scan(c.prefix));
        TickPathTree();
        // The count the results page passes: the engine's own total of the ticked files.
        unsigned long long largest = 0, total = 0, maximum = 0;
        unsigned int ticked = 0;
        GetSelectionTotals()(largest, total, maximum, ticked, Views(), kTreePath, 0, 0);
        EXPECT_GE(ticked, c.files);
        CTestFolder destination;
        CExportTaskWidget page(nullptr);
        RecoverChecked(page, destination.Path() + c.slash, ticked);
        ExpectDatedFolder(destination.Path(), page.GetFolder());
        const std::map<std::string, std::string> written = LeavesBelow(page.GetFolder().toStdString());
        for (const tagFixtureFile& file : kFiles) {
            if (file.bytes > 2 * kMiB && c.files < kFileCount) continue;
            EXPECT_EQ(written.count(file.name), 1u) << file.name;
            if (written.count(file.name))
                EXPECT_TRUE(written.at(file.name) == PatternFiller(file.bytes, file.seed)) << file.name;
        }
        const std::vector<CExportFileItem> rows = Rows(page);
        EXPECT_EQ(rows.size(), ticked);
        for (const CExportFileItem& row : rows) EXPECT_TRUE(row.GetSuccess()) << row.GetName().toStdString();
        EXPECT_EQ(Status(page), Utf8(kDone));
        EXPECT_TRUE(page.findChild<QLabel*>("exportFileNameLabel")->isHidden());
    }
}

// The dated folder's name is foreseeable: another user who made the next
// seconds' names first (a folder anyone may write, a link to a folder of
// hers) gets nothing, on either road. The files land in a folder the
// recovery made, "(2)" after the name, which the page then opens.
TEST_F(ExportRecoveryTest, TheDatedFolderIsMadeNewPastAPlantedFolderAndLink)
{
    constexpr int kPlantedSeconds = 120;
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf("half.bin", record));
    struct tagCase {
        const char* why;
        bool single;
    };
    const tagCase kCases[] = {{"the recovery", false}, {"the single-file copy", true}};
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder destination;
        CTestFolder hers;
        std::vector<std::string> planted;
        const QDateTime now = QDateTime::currentDateTime();
        for (int second = -1; second < kPlantedSeconds; ++second) {
            const std::string name = now.addSecs(second).toString("yyyy-MM-dd HH.mm.ss").toStdString();
            planted.push_back(destination.File(name));
            ASSERT_EQ(mkdir(planted.back().c_str(), 0777), 0);
            ASSERT_EQ(chmod(planted.back().c_str(), 0777), 0);
            ASSERT_EQ(symlink(hers.Path().c_str(), destination.File(name + "(1)").c_str()), 0);
        }
        CExportTaskWidget page(nullptr);
        if (c.single)
            RecoverOne(page, destination.Path(), record);
        else
            RecoverChecked(page, destination.Path(), kFileCount);
        const QRegularExpression shape("^" + QRegularExpression::escape(QString::fromStdString(destination.Path())) +
                                       "/\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\(2\\)/$");
        EXPECT_TRUE(shape.match(page.GetFolder()).hasMatch()) << page.GetFolder().toStdString();
        const std::map<std::string, std::string> written = LeavesBelow(page.GetFolder().toStdString());
        for (const tagFixtureFile& file : kFiles) {
            if (c.single && std::string(file.name) != "half.bin") continue;
            ASSERT_EQ(written.count(file.name), 1u) << file.name;
            EXPECT_TRUE(written.at(file.name) == PatternFiller(file.bytes, file.seed)) << file.name;
        }
        for (const std::string& folder : planted) EXPECT_EQ(rmdir(folder.c_str()), 0) << folder << " got files";
        EXPECT_TRUE(hers.Entries().empty()) << "the planted link was followed";
    }
}

TEST_F(ExportRecoveryTest, OutcomesPastTheSlotsAreNotShownAndTellOfProblems)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    CTestFolder destination;
    CExportTaskWidget page(nullptr);
    RecoverChecked(page, destination.Path(), 2);
    EXPECT_EQ(Rows(page).size(), 2u);
    EXPECT_EQ(Status(page), Utf8(kProblems));
}

TEST_F(ExportRecoveryTest, RefusedOrUnusableDestinationsEndWithProblems)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    {
        SCOPED_TRACE("the task refuses a folder on the scanned drive by itself");
        Describe(ePlace::kScannedImage);
        CTestFolder destination;
        CExportTaskWidget page(nullptr);
        RecoverChecked(page, destination.Path(), kFileCount);
        const std::vector<CExportFileItem> rows = Rows(page);
        EXPECT_EQ(rows.size(), kFileCount);
        for (const CExportFileItem& row : rows) {
            EXPECT_FALSE(row.GetSuccess());
            EXPECT_EQ(row.GetReason(), Utf8("文件未能写入"));
        }
        EXPECT_TRUE(destination.Entries().empty()) << "no dated folder is made before the check";
        // Why, once, in the status; no folder to open, and no full bar beside a failure.
        EXPECT_EQ(Status(page), Utf8(kOnScannedDrive));
        EXPECT_FALSE(OpenOffered(page));
        EXPECT_EQ(page.findChild<QProgressBar*>("exportProgressBar")->value(), 0);
        SetDestinationDescriber(nullptr);
    }
    {
        SCOPED_TRACE("the single-file copy checks its folder before making it");
        tagSTD_FILEINFO record;
        ASSERT_TRUE(RecordOf("half.bin", record));
        Describe(ePlace::kScannedImage);
        CTestFolder destination;
        CExportTaskWidget page(nullptr);
        RecoverOne(page, destination.Path(), record);
        const std::vector<CExportFileItem> rows = Rows(page);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_FALSE(rows[0].GetSuccess());
        EXPECT_TRUE(destination.Entries().empty()) << "no dated folder is made before the check";
        EXPECT_EQ(Status(page), Utf8(kOnScannedDrive));
        EXPECT_FALSE(OpenOffered(page));
        SetDestinationDescriber(nullptr);
    }
    // The row says what is wrong with the chosen destination, and nothing starts.
    CTestFolder destination;
    const std::string file = destination.Write("plain", "x");
    struct tagCase {
        const char* why;
        std::string folder;
        const char* row;
    };
    const tagCase kCases[] = {
        {"a file given as the destination", file, "目标路径不是文件夹"},
        {"a folder below a file", file + "/below", "目标路径不是文件夹"},
        {"a relative path", "relative/folder", "目标路径不是完整路径"},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        for (const bool single : {false, true}) {
            CExportTaskWidget page(nullptr);
            if (single) {
                tagSTD_FILEINFO record;
                ASSERT_TRUE(RecordOf("half.bin", record));
                RecoverOne(page, c.folder, record);
            } else {
                page.Initialize(QString::fromStdString(c.folder), kTreePath, nullptr, &m_pathTree, &m_typeTree,
                                &m_deletedTree, false, kFileCount, nullptr, QString());
            }
            const std::vector<CExportFileItem> rows = Rows(page);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].GetName(), Utf8(c.row));
            EXPECT_FALSE(rows[0].GetSuccess());
            EXPECT_EQ(Status(page), Utf8(kNothingRecovered));
            EXPECT_FALSE(OpenOffered(page)) << "no folder was made";
            EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadRecover), kThreadStateNotRunning) << "nothing started";
        }
    }
    EXPECT_EQ(destination.Entries().size(), 1u) << "nothing is made beside the file";
}

// Run as root for a user, both forms make and open the destination with the
// user's rights: a link in the chosen path to a folder of root's leads
// nowhere, and what lands in the user's own folder is the user's.
TEST_F(ExportRecoveryTest, AsRootForAUserTheDestinationIsWrittenWithTheUsersRights)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root acts for another user";
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf("half.bin", record));
    struct tagCase {
        const char* why;
        std::string (CNobodyHome::*target)() const;
        bool single;
        bool written;
    };
    const tagCase kCases[] = {
        {"checked files, a folder of root's the user may not enter", &CNobodyHome::RootOnly, false, false},
        {"checked files, a folder of root's the user may enter", &CNobodyHome::RootShared, false, false},
        {"checked files, the user's own folder", &CNobodyHome::Home, false, true},
        {"one file, a folder of root's the user may not enter", &CNobodyHome::RootOnly, true, false},
        {"one file, a folder of root's the user may enter", &CNobodyHome::RootShared, true, false},
        {"one file, the user's own folder", &CNobodyHome::Home, true, true},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CNobodyHome nobody;
        ASSERT_TRUE(nobody.Made());
        const std::string link = nobody.LinkInHome("Recovered", (nobody.*c.target)());
        CExportTaskWidget page(nullptr);
        if (c.single) {
            RecoverOne(page, link, record);
        } else {
            RecoverChecked(page, link, kFileCount);
        }
        EXPECT_TRUE(CNobodyHome::Empty(nobody.RootOnly()));
        EXPECT_TRUE(CNobodyHome::Empty(nobody.RootShared()));
        EXPECT_EQ(Status(page), Utf8(c.written ? kDone : kNothingRecovered));
        if (!c.written) {
            // Judged with the user's rights, before anything is started.
            const std::vector<CExportFileItem> rows = Rows(page);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].GetName(), Utf8("目标文件夹不可写入"));
            continue;
        }
        const std::string folder = page.GetFolder().toStdString();
        const std::map<std::string, std::string> written = FilesBelow(folder);
        EXPECT_EQ(written.size(), c.single ? 1u : kFileCount);
        EXPECT_EQ(CNobodyHome::Owner(folder), CScopedUserRights::NobodyId());
        for (const auto& file : written)
            EXPECT_EQ(CNobodyHome::Owner(folder + file.first), CScopedUserRights::NobodyId());
    }
}

// Root logged in itself writes what lands in a user's folder, by both forms,
// with that user's rights.
TEST_F(ExportRecoveryTest, RootAloneWritesInAUsersFolderWithTheUsersRights)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root acts for another user";
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf("half.bin", record));
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single ? "one file" : "checked files");
        CNobodyHome nobody;
        ASSERT_TRUE(nobody.Made());
        CScopedEnv env;
        env.Set("SUDO_UID", nullptr);
        CExportTaskWidget page(nullptr);
        if (single) {
            RecoverOne(page, nobody.Home(), record);
        } else {
            RecoverChecked(page, nobody.Home(), kFileCount);
        }
        EXPECT_EQ(Status(page), Utf8(kDone));
        const std::string folder = page.GetFolder().toStdString();
        const std::map<std::string, std::string> written = FilesBelow(folder);
        EXPECT_EQ(written.size(), single ? 1u : kFileCount);
        for (const auto& file : written)
            EXPECT_EQ(CNobodyHome::Owner(folder + file.first), CScopedUserRights::NobodyId());
    }
}

TEST_F(ExportRecoveryTest, OneFileIsCopiedInBlocksAndPublishesProgressEveryFiveMiB)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    const std::map<std::string, std::vector<int>> kPublished = {
        {"zero.bin", {100}}, {"one.bin", {100}}, {"half.bin", {100}}, {"twelve.bin", {41, 83, 100}}};
    CTestFolder destination;
    for (const tagFixtureFile& file : kFiles) {
        SCOPED_TRACE(file.name);
        tagSTD_FILEINFO record;
        ASSERT_TRUE(RecordOf(file.name, record));
        std::vector<int> published;
        std::mutex lock;
        CExportFileThread worker(nullptr, CDRUniqueFd(open(destination.Path().c_str(), O_RDONLY | O_DIRECTORY)),
                                 std::nullopt, &record);
        QObject::connect(&worker, &CExportFileThread::signalPercentPublished, [&](int percent) {
            std::lock_guard<std::mutex> hold(lock);
            published.push_back(percent);
        });
        worker.start();
        ASSERT_TRUE(worker.wait(60000));
        EXPECT_TRUE(worker.IsSuccess()) << worker.GetFailure().toStdString();
        EXPECT_EQ(published, kPublished.at(file.name));
        EXPECT_TRUE(LeavesBelow(destination.Path())[file.name] == PatternFiller(file.bytes, file.seed));
    }
}

TEST_F(ExportRecoveryTest, TheSingleFileFormShowsItsRowAndKeepsEarlierCopies)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf("half.bin", record));
    CTestFolder destination;
    CExportTaskWidget page(nullptr);
    page.Initialize(QString::fromStdString(destination.Path()), kTreePath, &m_list, &m_pathTree, &m_typeTree,
                    &m_deletedTree, false, 1, &record, Utf8("/Docs  half.bin"));
    ASSERT_TRUE(WaitFinished(page));
    std::vector<CExportFileItem> rows = Rows(page);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].GetName(), Utf8("half.bin")) << "the record's leaf name, not the preview title";
    EXPECT_TRUE(rows[0].GetSuccess());
    EXPECT_EQ(Status(page), Utf8(kDone));
    // A second recovery into the same folder (same second) keeps both.
    const std::string folder = page.GetFolder().toStdString();
    CExportFileThread again(nullptr, CDRUniqueFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY)), std::nullopt, &record);
    again.start();
    ASSERT_TRUE(again.wait(60000));
    // The same rule as the recovery task's: "(n)" before the extension.
    EXPECT_EQ(again.GetFileName(), Utf8("half(1).bin"));
    const std::map<std::string, std::string> written = LeavesBelow(folder);
    EXPECT_EQ(written.size(), 2u);
    EXPECT_TRUE(written.at("half(1).bin") == written.at("half.bin"));
}

TEST_F(ExportRecoveryTest, HostileNamesLandInsideTheFolder)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf("one.bin", record));
    const char* kNames[] = {
        "..", "../../escape.bin", ".", "", "a\\..\\..\\b.bin", "ctl\x01\x1f.bin", "<b>bold</b>.txt"};
    CTestFolder root;
    const std::string folder = root.File("inner");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        tagSTD_FILEINFO hostile = record;
        std::memset(hostile.name, 0, sizeof(hostile.name));
        std::memcpy(hostile.name, name, std::strlen(name));
        CExportFileThread worker(nullptr, CDRUniqueFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY)), std::nullopt,
                                 &hostile);
        worker.start();
        ASSERT_TRUE(worker.wait(60000));
        EXPECT_TRUE(worker.IsSuccess());
    }
    for (const auto& file : FilesBelow(root.Path())) EXPECT_EQ(file.first.rfind("inner/", 0), 0u) << file.first;
    EXPECT_EQ(FilesBelow(folder).size(), sizeof(kNames) / sizeof(kNames[0]));
}

TEST_F(ExportRecoveryTest, ADamagedOrShortSingleCopyIsAFailedRow)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf("half.bin", record));
    // The record claims more than its stream holds: the copy comes out short.
    record.size += kMiB;
    CTestFolder destination;
    CExportTaskWidget page(nullptr);
    RecoverOne(page, destination.Path(), record);
    const std::vector<CExportFileItem> rows = Rows(page);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].GetSuccess());
    EXPECT_FALSE(rows[0].GetReason().isEmpty());
    EXPECT_EQ(Status(page), Utf8(kNothingRecovered));
}

// A file the scan listed but whose volume offers no data for it: the
// single-file copy fails and leaves no empty file under its name.
TEST_F(ExportRecoveryTest, ASingleCopyWithoutDataLeavesNoFile)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf("half.bin", record));
    // An id the scan never filed: nothing can be read for it.
    record.fileId = ~0ull >> 1;
    CTestFolder destination;
    CExportTaskWidget page(nullptr);
    RecoverOne(page, destination.Path(), record);
    const std::vector<CExportFileItem> rows = Rows(page);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].GetSuccess());
    EXPECT_TRUE(LeavesBelow(page.GetFolder().toStdString()).empty());
}

// The scanned volume is written over after the scan: the single-file copy
// checks its source as the recovery does, writes nothing and says why.
TEST_F(ExportRecoveryTest, ASingleCopyFromAVolumeChangedSinceTheScanWritesNothing)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf("half.bin", record));
    const long volumeStart = 2048 * 512;
    std::FILE* disk = std::fopen(s_fatDisk.c_str(), "r+b");
    ASSERT_NE(disk, nullptr);
    std::string boot(512, '\0');
    ASSERT_EQ(std::fseek(disk, volumeStart, SEEK_SET), 0);
    ASSERT_EQ(std::fread(&boot[0], 1, boot.size(), disk), boot.size());
    const std::string zeros(512, '\0');
    ASSERT_EQ(std::fseek(disk, volumeStart, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(zeros.data(), 1, zeros.size(), disk), zeros.size());
    ASSERT_EQ(std::fflush(disk), 0);
    CTestFolder destination;
    CExportTaskWidget page(nullptr);
    RecoverOne(page, destination.Path(), record);
    // The other cases scan the same disk.
    ASSERT_EQ(std::fseek(disk, volumeStart, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(boot.data(), 1, boot.size(), disk), boot.size());
    ASSERT_EQ(std::fclose(disk), 0);
    const std::vector<CExportFileItem> rows = Rows(page);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].GetSuccess());
    EXPECT_EQ(rows[0].GetReason(), Utf8("扫描后源数据已被改动，文件未保存"));
    EXPECT_TRUE(Status(page).contains(Utf8("扫描后源磁盘已被改动"))) << Status(page).toStdString();
    EXPECT_TRUE(destination.Entries().empty()) << "an empty dated folder was left";
    EXPECT_FALSE(OpenOffered(page)) << "an empty folder was offered";
    EXPECT_EQ(page.findChild<QProgressBar*>("exportProgressBar")->value(), 0);
}

// Writes `bytes` over the disk image at `at`.
bool WriteDisk(const std::string& disk, long at, const std::string& bytes)
{
    std::FILE* file = std::fopen(disk.c_str(), "r+b");
    if (!file) return false;
    const bool written =
        std::fseek(file, at, SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// A file's clusters read as zeros after the scan (discarded by TRIM, or a
// wipe of free space), its entry kept: neither road keeps a copy of zeros,
// the row says why and the headline never tells of a recovery completed.
TEST_F(ExportRecoveryTest, ACopyOfZerosIsNotKeptOnEitherRoad)
{
    const tagFixtureFile& zeroed = kFiles[2];
    const std::string content = PatternFiller(zeroed.bytes, zeroed.seed);
    struct tagCase {
        const char* why;
        bool single;
        const char* status;
    };
    const tagCase kCases[] = {
        {"the single-file copy", true, kNothingRecovered},
        {"the recovery of the ticked files", false, kProblems},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        TearDown();
        ASSERT_TRUE(Scan("(FAT32)"));
        std::ifstream in(s_fatDisk, std::ios::binary | std::ios::ate);
        std::string image(static_cast<size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(&image[0], static_cast<std::streamsize>(image.size()));
        const size_t at = image.find(content);
        ASSERT_NE(at, std::string::npos);
        ASSERT_TRUE(WriteDisk(s_fatDisk, static_cast<long>(at), std::string(content.size(), '\0')));
        CTestFolder destination;
        CExportTaskWidget page(nullptr);
        if (c.single) {
            tagSTD_FILEINFO record;
            ASSERT_TRUE(RecordOf(zeroed.name, record));
            RecoverOne(page, destination.Path(), record);
        } else {
            TickPathTree();
            RecoverChecked(page, destination.Path(), kFileCount);
        }
        ASSERT_TRUE(WriteDisk(s_fatDisk, static_cast<long>(at), content)) << "the other cases read the same disk";
        bool told = false;
        for (const CExportFileItem& row : Rows(page)) {
            if (row.GetName() != Utf8(zeroed.name)) {
                EXPECT_TRUE(row.GetSuccess()) << row.GetName().toStdString();
                continue;
            }
            told = true;
            EXPECT_FALSE(row.GetSuccess());
            EXPECT_EQ(row.GetReason(), Utf8("文件数据已被清零，无法恢复"));
        }
        EXPECT_TRUE(told);
        EXPECT_EQ(Status(page), Utf8(c.status));
        const std::map<std::string, std::string> written = LeavesBelow(destination.Path());
        EXPECT_EQ(written.count(zeroed.name), 0u);
        for (const auto& file : written) {
            EXPECT_FALSE(!file.second.empty() && file.second.find_first_not_of('\0') == std::string::npos)
                << file.first << " is zeros";
            EXPECT_FALSE(IsPartName(file.first)) << "a part was left";
        }
    }
}

// The scanned disk goes (pulled out, or no longer answering while it keeps
// its size) before one file is copied, or half way through it: the copy is
// not kept, its row says the source disk went as a recovery's rows do, and
// so does the headline. No destination is blamed for it.
TEST_F(ExportRecoveryTest, ASingleCopyFromADiskThatWentIsNotKept)
{
    struct tagCase {
        const char* disk;  // one of kDisksThatGo
        const char* file;
        uint64_t answered;  // bytes the disk still gives
        eDiskGoes how;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"gone-before.img", "half.bin", 0, eDiskGoes::kPulledOut},
        {"gone-during.img", "twelve.bin", 6 * kMiB, eDiskGoes::kPulledOut},
        {"stops-before.img", "half.bin", 0, eDiskGoes::kStopsAnswering},
        {"stops-during.img", "twelve.bin", 6 * kMiB, eDiskGoes::kStopsAnswering},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.disk);
        TearDown();
        ASSERT_TRUE(Scan("(FAT32)", s_folder->File(c.disk)));
        tagSTD_FILEINFO record;
        ASSERT_TRUE(RecordOf(c.file, record));
        ASSERT_TRUE(PullScannedDisk(c.answered, c.how));
        CTestFolder destination;
        CExportTaskWidget page(nullptr);
        RecoverOne(page, destination.Path(), record);
        const std::vector<CExportFileItem> rows = Rows(page);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_FALSE(rows[0].GetSuccess());
        EXPECT_EQ(rows[0].GetReason(), Utf8("源磁盘已断开连接，文件未保存"));
        EXPECT_TRUE(Status(page).contains(Utf8("源磁盘已断开连接"))) << Status(page).toStdString();
        EXPECT_TRUE(LeavesBelow(destination.Path()).empty());
    }
}

// The scanned disk went before a destination is chosen (pulled out, or no
// longer answering while it keeps its size): whatever folder is typed, the
// page says the source is gone and offers no start.
TEST_F(ExportRecoveryTest, TheDestinationPageSaysASourceThatWentIsGone)
{
    struct tagDisk {
        const char* disk;  // one of kDisksThatGo
        eDiskGoes how;
    };
    struct tagCase {
        const char* why;
        ePlace place;
    };
    const tagDisk kDisks[] = {{"gone-dialog.img", eDiskGoes::kPulledOut},
                              {"stops-dialog.img", eDiskGoes::kStopsAnswering}};
    const tagCase kCases[] = {{"any other folder", ePlace::kElsewhere}, {"an NTFS volume", ePlace::kNtfs}};
    for (const tagDisk& d : kDisks) {
        SCOPED_TRACE(d.disk);
        TearDown();
        ASSERT_TRUE(Scan("(FAT32)", s_folder->File(d.disk)));
        ASSERT_TRUE(PullScannedDisk(0, d.how));
        CTestFolder destination;
        for (const tagCase& c : kCases) {
            SCOPED_TRACE(c.why);
            Describe(c.place);
            CExportPathSelectWidget page(nullptr);
            page.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, kMiB, false);
            page.findChild<QLineEdit*>("exportPathEdit")->setText(QString::fromStdString(destination.Path()));
            EXPECT_EQ(page.GetStatus(), CExportPathSelectWidget::kStatusSourceGone);
            EXPECT_FALSE(page.findChild<QPushButton*>("exportConfirmButton")->isEnabled());
            QLabel* error = page.findChild<QLabel*>("exportErrorLabel");
            EXPECT_FALSE(error->isHidden());
            EXPECT_EQ(error->text(), Utf8("扫描源已丢失：源磁盘已断开连接或已被更换，无法恢复文件。"));
        }
    }
}

// A file-size limit stands for a full destination: writes past it fail.
TEST_F(ExportRecoveryTest, AFullDestinationGivesFailedRows)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf("one.bin", record));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Ignored for this case alone, so writes past the limit just fail; what
    // was there before (an ending signal's handler) comes back after.
    const sighandler_t sizeSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = 512 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    CTestFolder destination;
    std::vector<CExportFileItem> single;
    std::vector<CExportFileItem> checked;
    QString singleStatus;
    QString checkedStatus;
    {
        CExportTaskWidget page(nullptr);
        page.Initialize(QString::fromStdString(destination.Path()), kTreePath, &m_list, &m_pathTree, &m_typeTree,
                        &m_deletedTree, false, 1, &record, Utf8("one.bin"));
        if (WaitFinished(page)) single = Rows(page);
        singleStatus = Status(page);
    }
    {
        CExportTaskWidget page(nullptr);
        page.Initialize(QString::fromStdString(destination.Path()), kTreePath, nullptr, &m_pathTree, &m_typeTree,
                        &m_deletedTree, false, kFileCount, nullptr, QString());
        if (WaitFinished(page)) checked = Rows(page);
        checkedStatus = Status(page);
    }
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, sizeSignal);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_FALSE(single[0].GetSuccess());
    EXPECT_EQ(single[0].GetReason(), Utf8("写入失败（目标磁盘已满）"));
    EXPECT_EQ(singleStatus, Utf8("数据恢复失败：目标磁盘已满"));
    std::map<QString, QString> outcomes;
    for (const CExportFileItem& row : checked) outcomes[row.GetName()] = row.GetSuccess() ? "ok" : row.GetReason();
    const QString full = Utf8("目标磁盘已满，文件未能写入");
    EXPECT_EQ(outcomes, (std::map<QString, QString>{
                            {"zero.bin", "ok"}, {"one.bin", full}, {"half.bin", full}, {"twelve.bin", full}}));
    EXPECT_EQ(checkedStatus, Utf8("数据恢复未完成：目标磁盘已满"));
    // No copy cut short keeps a real name: only the empty file was recovered.
    std::vector<std::string> left;
    for (const auto& file : LeavesBelow(destination.Path())) left.push_back(file.first);
    EXPECT_EQ(left, std::vector<std::string>{"zero.bin"});
}

// On a volume that keeps half its blocks for root, one file copied as root
// for a user stops where the user's own writes would: a full destination,
// and the copy cut short is removed.
TEST_F(ExportRecoveryTest, AsRootForAUserOneFileStopsAtTheUsersLimit)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root acts for another user";
    ASSERT_TRUE(Scan("(FAT32)"));
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf("twelve.bin", record));
    CReservedExt4Mount volume(0x1400000);  // 20 MiB
    if (volume.Path().empty()) GTEST_SKIP() << volume.Why();
    struct statvfs space {};
    ASSERT_EQ(statvfs(volume.Path().c_str(), &space), 0);
    ASSERT_LT(space.f_bavail * space.f_frsize, record.size) << "the file is past the user's share";
    ASSERT_LT(record.size, space.f_bfree * space.f_frsize) << "and within root's";
    const std::string home = volume.Path() + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_TRUE(CScopedUserRights::HandOver(home));
    CExportFileThread worker(nullptr, CDRUniqueFd(open(home.c_str(), O_RDONLY | O_DIRECTORY)),
                             BaseCore::UserFileRights(CScopedUserRights::NobodyId(), CScopedUserRights::NobodyGroup()),
                             &record);
    worker.start();
    ASSERT_TRUE(worker.wait(60000));
    EXPECT_TRUE(worker.IsDestinationFull()) << worker.GetFailure().toStdString();
    EXPECT_TRUE(LeavesBelow(home).empty());
}

TEST_F(ExportRecoveryTest, ClosingTheDialogWaitsForTheRecoveryTask)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    CTestFolder destination;
    Describe(ePlace::kElsewhere);
    auto* dialog = new CExportFileDialog(nullptr);
    dialog->Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, 15 * kMiB, false, kFileCount,
                       false);
    dialog->slotExportBtnClicked(QString::fromStdString(destination.Path()));
    ASSERT_NE(dialog->GetTaskPage(), nullptr);
    delete dialog;
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadRecover), kThreadStateNotRunning);
}

TEST_F(ExportRecoveryTest, TheDestinationPageStatusTable)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    struct tagCase {
        const char* why;
        const char* typed;
        ePlace place;
        int status;
        bool confirmEnabled;
    };
    const tagCase kCases[] = {
        {"empty", "", ePlace::kElsewhere, CExportPathSelectWidget::kStatusEmpty, false},
        {"the scanned partition", "/media/scanned/out", ePlace::kScannedImage,
         CExportPathSelectWidget::kStatusScannedDrive, true},
        {"NTFS", "/media/ntfs/out", ePlace::kNtfs, CExportPathSelectWidget::kStatusNtfs, false},
        {"NTFS wins over the scanned partition", "/media/x", ePlace::kNtfsOnScannedImage,
         CExportPathSelectWidget::kStatusNtfs, false},
        {"nothing resolves", "/nowhere/at/all", ePlace::kUnresolvable, CExportPathSelectWidget::kStatusScannedDrive,
         true},
        {"any other folder", "/media/usb/out", ePlace::kElsewhere, CExportPathSelectWidget::kStatusUsable, true},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        Describe(c.place);
        CExportPathSelectWidget page(nullptr);
        page.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, kMiB + kMiB / 2, false);
        page.findChild<QLineEdit*>("exportPathEdit")->setText(Utf8(c.typed));
        EXPECT_EQ(page.GetStatus(), c.status);
        EXPECT_EQ(page.findChild<QPushButton*>("exportConfirmButton")->isEnabled(), c.confirmEnabled);
        QLabel* needed = page.findChild<QLabel*>("exportNeededLabel");
        EXPECT_EQ(needed->isHidden(), c.status != CExportPathSelectWidget::kStatusUsable);
        if (c.status == CExportPathSelectWidget::kStatusUsable) EXPECT_EQ(needed->text(), Utf8("所需空间：1.50 MB"));
        QSignalSpy confirmed(&page, &CExportPathSelectWidget::signalExportBtnClicked);
        if (c.status == CExportPathSelectWidget::kStatusScannedDrive) {
            bool asked = false;
            OnModalDialog([&asked](QDialog* box) {
                asked = qobject_cast<CMessageDialog*>(box) != nullptr;
                box->done(1);
            });
            page.slotExportBtnClicked(false);
            EXPECT_TRUE(asked);
            EXPECT_EQ(confirmed.count(), 0) << "nothing starts";
        } else if (c.confirmEnabled) {
            page.slotExportBtnClicked(false);
            ASSERT_EQ(confirmed.count(), 1);
            EXPECT_EQ(confirmed.at(0).at(0).toString(), Utf8(c.typed));
        }
    }
}

TEST_F(ExportRecoveryTest, TypedBackslashesAreUsedAsSlashes)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    Describe(ePlace::kElsewhere);
    CExportPathSelectWidget page(nullptr);
    page.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, 1, false);
    QLineEdit* edit = page.findChild<QLineEdit*>("exportPathEdit");
    edit->setText(Utf8("/media\\usb\\out"));
    EXPECT_EQ(g_describedPath, "/media/usb/out");
    EXPECT_EQ(edit->text(), Utf8("/media\\usb\\out"));
    QSignalSpy confirmed(&page, &CExportPathSelectWidget::signalExportBtnClicked);
    page.slotExportBtnClicked(false);
    ASSERT_EQ(confirmed.count(), 1);
    EXPECT_EQ(confirmed.at(0).at(0).toString(), Utf8("/media/usb/out"));
}

// How many times the watched files were opened while the object lived.
class COpenCount {
public:
    COpenCount() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~COpenCount() { close(m_fd); }
    // Closes too: two opens in a row not yet read would be told as one.
    bool Watch(const std::string& path)
    {
        return inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) >= 0;
    }
    int Opens() const
    {
        int opens = 0;
        alignas(inotify_event) char events[4096];
        ssize_t got = 0;
        while ((got = read(m_fd, events, sizeof(events))) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

private:
    int m_fd;
};

// Each text typed is checked against the scanned drive, which the scan reads
// through its own descriptor: where a folder lies has nothing to do with the
// listed images, so typing a path opens none of them (once it opened every
// one of them several times per key, and the typing lagged).
TEST_F(ExportRecoveryTest, TypingADestinationOpensNoListedImage)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    COpenCount count;
    ASSERT_TRUE(count.Watch(s_fatDisk));
    const std::string typed = s_folder->Path() + "/typed/out";
    {
        CExportPathSelectWidget page(nullptr);
        page.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, kMiB, false);
        QLineEdit* edit = page.findChild<QLineEdit*>("exportPathEdit");
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(typed));
        EXPECT_EQ(page.GetCurrentPath().toStdString(), typed);
        EXPECT_NE(page.GetStatus(), CExportPathSelectWidget::kStatusEmpty);
    }
    EXPECT_EQ(count.Opens(), 0) << "after " << typed.size() << " keys";
}

// As a user goes: a folder typed into the destination page, confirmed, the
// recovery watched, and the open button that shows the dated folder (its
// blank percent-encoded) and closes the dialog with 1.
TEST_F(ExportRecoveryTest, FromTheDestinationToTheOpenedFolder)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    unsigned long long largest = 0, total = 0, maximum = 0;
    unsigned int ticked = 0;
    GetSelectionTotals()(largest, total, maximum, ticked, Views(), kTreePath, 0, 0);
    CRecordingOpener opener;
    opener.SetInvokingUser();
    setenv("TOLVAREC_URL_OPENER", opener.Script().c_str(), 1);
    CTestFolder destination;
    chmod(destination.Path().c_str(), 0777);
    auto* dialog = new CExportFileDialog(nullptr);
    dialog->Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, total, false, ticked, false);
    QString folder;
    OnModalDialog(
        [&](QDialog* shown) {
            auto* page = shown->findChild<CExportPathSelectWidget*>();
            QTest::keyClicks(page->findChild<QLineEdit*>("exportPathEdit"),
                             QString::fromStdString(destination.Path() + "/new"));
            QTest::mouseClick(page->findChild<QPushButton*>("exportConfirmButton"), Qt::LeftButton);
            CExportTaskWidget* progress = dialog->GetTaskPage();
            ASSERT_NE(progress, nullptr);
            ASSERT_TRUE(WaitFinished(*progress));
            EXPECT_EQ(Status(*progress), Utf8(kDone));
            folder = progress->GetFolder();
            QTest::mouseClick(progress->findChild<QPushButton*>("exportOpenButton"), Qt::LeftButton);
        },
        20000);
    EXPECT_EQ(dialog->exec(), 1);
    unsetenv("TOLVAREC_URL_OPENER");
    unsetenv("SUDO_UID");
    ExpectDatedFolder(destination.Path() + "/new", folder);
    const std::vector<std::string> lines = opener.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], QUrl::fromLocalFile(folder).toEncoded().toStdString());
    EXPECT_NE(lines[2].find("%20"), std::string::npos);
    EXPECT_EQ(LeavesBelow(folder.toStdString()).size(), ticked);
}

// The × of a running recovery asks as the scan's stop does: declined, the
// recovery goes on to its end; confirmed, it stops and the page stays, saying
// how many files were recovered and how many not, with a row per recovered
// file; the next × closes the dialog.
// The desktop's close (its title bar, Alt+F4: a close event) is that ×.
TEST_F(ExportRecoveryTest, TheCloseButtonAsksBeforeStoppingAndThenShowsTheTally)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    Describe(ePlace::kElsewhere);
    struct tagWay {
        const char* why;
        std::function<void(CExportFileDialog*)> close;
    };
    const tagWay kWays[] = {
        {"the drawn ×", [](CExportFileDialog* dialog) { dialog->slotCloseBtnClicked(false); }},
        {"the desktop's close",
         [](CExportFileDialog* dialog) {
             dialog->show();
             CloseFromWindowSystem(dialog);
         }},
    };
    for (const tagWay& way : kWays)
        for (const bool confirm : {false, true}) {
            SCOPED_TRACE(way.why);
            SCOPED_TRACE(confirm ? "stop confirmed" : "stop declined");
            CTestFolder destination;
            const CDRRefPtr<IDRFileHandle> disk = ScannedDisk();
            ASSERT_TRUE(disk);
            CReadGate gate(*disk);
            ASSERT_TRUE(gate);
            auto* dialog = new CExportFileDialog(nullptr);
            dialog->Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, 15 * kMiB, false,
                               kFileCount, false);
            dialog->slotExportBtnClicked(QString::fromStdString(destination.Path()));
            CExportTaskWidget* page = dialog->GetTaskPage();
            ASSERT_NE(page, nullptr);
            // Still running when closed, whatever the machine's speed; a
            // declined stop lets it go.
            HoldAtTheGate(*page, gate);
            bool asked = false;
            bool runningWhenAnswered = false;
            OnModalDialog([&](QDialog* box) {
                asked = qobject_cast<CMessageDialog*>(box) != nullptr;
                runningWhenAnswered = page->IsRunning();
                box->done(confirm ? CMessageDialog::ResultOk : CMessageDialog::ResultCancel);
            });
            QSignalSpy finished(dialog, &QDialog::finished);
            way.close(dialog);
            EXPECT_TRUE(asked) << "the user was asked";
            EXPECT_EQ(finished.count(), 0) << "the dialog stays";
            ASSERT_TRUE(WaitFinished(*page));
            const std::vector<CExportFileItem> rows = Rows(*page);
            unsigned recovered = 0;
            for (const CExportFileItem& row : rows) recovered += row.GetSuccess() ? 1 : 0;
            // Held while asked, it is still running at the answer, unless × came
            // while the last file was being written in one block: nothing is left
            // to hold then, and every file comes back.
            if (confirm && runningWhenAnswered && recovered < kFileCount) {
                EXPECT_EQ(
                    Status(*page),
                    Utf8("数据恢复已停止：已恢复%1个文件，%2个文件未恢复").arg(recovered).arg(kFileCount - recovered));
                EXPECT_EQ(LeavesBelow(page->GetFolder().toStdString()).size(), recovered);
            } else if (!confirm) {
                std::string reasons;
                for (const CExportFileItem& row : rows)
                    reasons += row.GetName().toStdString() + ": " + row.GetReason().toStdString() + "; ";
                EXPECT_EQ(Status(*page), Utf8(kDone)) << reasons;
            }
            way.close(dialog);
            EXPECT_EQ(finished.count(), 1) << "once ended, × closes without asking";
            delete dialog;
        }
}

// The destination page judges the typed path as the recovery will: a file,
// a folder the user may not write, or a path that leads nowhere keeps the
// confirm button off and says why; a missing folder below a writable one is
// fine (the recovery makes it).
TEST_F(ExportRecoveryTest, TheDestinationPageRefusesPathsThatTakeNoFile)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    Describe(ePlace::kElsewhere);
    // Run as root, paths are judged with the rights of the user it acts for.
    CTestFolder folder;
    std::unique_ptr<CNobodyHome> nobody;
    std::string home = folder.Path();
    std::string readOnly = folder.File("read-only");
    if (geteuid() == 0) {
        nobody = std::make_unique<CNobodyHome>();
        ASSERT_TRUE(nobody->Made());
        home = nobody->Home();
        readOnly = nobody->RootShared();
    } else {
        ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
    }
    const std::string file = home + "/plain";
    ASSERT_EQ(close(open(file.c_str(), O_CREAT | O_WRONLY, 0644)), 0);
    struct tagCase {
        const char* why;
        std::string path;
        const char* reason;  // null: usable
    };
    const tagCase kCases[] = {
        {"a file", file, "目标路径不是文件夹"},
        {"below a file", file + "/inner", "目标路径不是文件夹"},
        {"a folder that cannot be written", readOnly, "目标文件夹不可写入"},
        {"a missing folder in one that cannot be written", readOnly + "/new", "目标文件夹不存在且无法创建"},
        {"a missing folder below the process list", "/proc/nosuchdir/x", "目标文件夹不存在且无法创建"},
        {"a relative path", "relative/folder", "目标路径不是完整路径"},
        {"a relative path, judged by the real describer", "relative/folder", "目标路径不是完整路径"},
        {"a missing folder below a writable one", home + "/new", nullptr},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // The real describer cannot place a relative path, which once read as the scanned drive.
        SetDestinationDescriber(std::string(c.why).find("real") != std::string::npos ? nullptr : &DescribeAsGiven);
        CExportPathSelectWidget page(nullptr);
        page.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, kMiB, false);
        page.findChild<QLineEdit*>("exportPathEdit")->setText(QString::fromStdString(c.path));
        const bool usable = c.reason == nullptr;
        EXPECT_EQ(page.GetStatus(),
                  usable ? CExportPathSelectWidget::kStatusUsable : CExportPathSelectWidget::kStatusUnusable);
        EXPECT_EQ(page.findChild<QPushButton*>("exportConfirmButton")->isEnabled(), usable);
        QLabel* error = page.findChild<QLabel*>("exportErrorLabel");
        EXPECT_EQ(error->isHidden(), usable);
        if (!usable) {
            EXPECT_TRUE(error->text().startsWith(Utf8(c.reason))) << error->text().toStdString();
        }
    }
}

// A stop by signal (kill, Ctrl+C, a closed terminal) while a recovery runs
// stops it as the stop button does: the tally tells the stop, and no file
// is left half written under its name nor under a part's.
TEST_F(ExportRecoveryTest, ASignalStopsARunningRecoveryAsTheStopButtonDoes)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    ASSERT_NE(CEndingSignals::Install(*QCoreApplication::instance()), nullptr);
    std::map<std::string, std::string> whole;
    for (const tagFixtureFile& file : kFiles) whole[file.name] = PatternFiller(file.bytes, file.seed);
    for (const tagEndingSignal& c : kEndingSignals) {
        SCOPED_TRACE(c.why);
        CTestFolder destination;
        CExportTaskWidget page(nullptr);
        const CDRRefPtr<IDRFileHandle> disk = ScannedDisk();
        ASSERT_TRUE(disk);
        CReadGate gate(*disk);
        ASSERT_TRUE(gate);
        page.Initialize(QString::fromStdString(destination.Path()), kTreePath, nullptr, &m_pathTree, &m_typeTree,
                        &m_deletedTree, false, kFileCount, nullptr, QString());
        // Held, so the signal finds it running.
        HoldAtTheGate(page, gate);
        ASSERT_EQ(raise(c.signal), 0);
        ASSERT_TRUE(WaitFinished(page)) << "the signal did not stop the recovery";
        unsigned recovered = 0;
        for (const CExportFileItem& row : Rows(page)) recovered += row.GetSuccess() ? 1 : 0;
        EXPECT_EQ(Status(page),
                  Utf8("数据恢复已停止：已恢复%1个文件，%2个文件未恢复").arg(recovered).arg(kFileCount - recovered));
        for (const auto& file : LeavesBelow(destination.Path())) {
            EXPECT_FALSE(IsPartName(file.first)) << file.first;
            ASSERT_EQ(whole.count(file.first), 1u) << file.first;
            EXPECT_TRUE(file.second == whole.at(file.first)) << file.first << " is not whole";
        }
    }
}

// A stopped recovery's bar shows the share of its files that came back, not
// how far its work had gone, and its tally, a seven-digit count included, is
// shown whole inside the dialog.
TEST_F(ExportRecoveryTest, AStoppedRecoveryShowsTheShareRecoveredAndItsWholeTally)
{
    constexpr unsigned kSevenDigits = 1234567;
    const CProgramStyleSheet look;
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    Describe(ePlace::kElsewhere);
    CTestFolder destination;
    const CDRRefPtr<IDRFileHandle> disk = ScannedDisk();
    ASSERT_TRUE(disk);
    CReadGate gate(*disk);
    ASSERT_TRUE(gate);
    auto* dialog = new CExportFileDialog(nullptr);
    dialog->Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, 15 * kMiB, false, kSevenDigits,
                       false);
    dialog->slotExportBtnClicked(QString::fromStdString(destination.Path()));
    CExportTaskWidget* page = dialog->GetTaskPage();
    ASSERT_NE(page, nullptr);
    HoldAtTheGate(*page, gate);
    dialog->show();
    auto* bar = page->findChild<QProgressBar*>("exportProgressBar");
    // The engine's tick: 11 % of the work done when the user stops.
    EngineProgress tick;
    tick.running = true;
    tick.done = 11;
    tick.total = 100;
    tick.left = tick.total - tick.done;
    page->slotExportTaskProgress(tick);
    ASSERT_EQ(bar->value(), 11);
    page->Stop();
    ASSERT_TRUE(page->IsFinished());
    unsigned recovered = 0;
    for (const CExportFileItem& row : Rows(*page)) recovered += row.GetSuccess() ? 1 : 0;
    EXPECT_EQ(bar->value(), ProgressPercent(recovered, kSevenDigits));
    EXPECT_EQ(Status(*page),
              Utf8("数据恢复已停止：已恢复%1个文件，%2个文件未恢复").arg(recovered).arg(kSevenDigits - recovered));
    // The longest tally a stop can give: seven-digit counts on both sides.
    QLabel* tally = page->findChild<QLabel*>("exportStatusLabel");
    tally->setText(tally->text().replace(QRegularExpression(Utf8("已恢复\\d+")), Utf8("已恢复%1").arg(kSevenDigits)));
    QTest::qWait(50);
    // Not cut across (the text's narrowest width fits) nor below (its lines
    // at that width fit), and inside the dialog.
    EXPECT_LE(tally->minimumSizeHint().width(), tally->width());
    EXPECT_LE(tally->heightForWidth(tally->width()), tally->height());
    EXPECT_LE(tally->mapTo(dialog, QPoint(tally->width(), 0)).x(), dialog->width());
    GrabScreenshot(dialog, "export-progress-stopped");
    delete dialog;
}
