// Recoveries from a source that changed or went since the scan: a volume
// changed, clusters that read as zeros, a disk pulled out or no longer
// answering.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <fstream>
#include <map>

#include "CExportFileDialog.h"
#include "CExportPathSelectWidget.h"
#include "CExportResultModel.h"
#include "CExportTaskWidget.h"
#include "CMessageDialog.h"
#include "DiskImageTools.h"
#include "EngineProgress.h"
#include "ExportRecoveryBed.h"
#include "FailingReadHolder.h"
#include "ImageDiskScan.h"
#include "ListRowRecord.h"
#include "ModalDialog.h"
#include "NobodyHome.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "RecordingOpener.h"
#include "ScopedEnv.h"
#include "Screenshot.h"
#include "productadaptermac/DRSelectionTotalsHook.h"

using namespace NORV;

namespace {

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
// not kept, its row says whether the source disk went or stopped answering
// as a recovery's rows do, and so does the headline. No destination is
// blamed for it.
TEST_F(ExportRecoveryTest, ASingleCopyFromADiskThatWentIsNotKept)
{
    struct tagCase {
        const char* disk;  // one of kDisksThatGo
        const char* file;
        uint64_t answered;  // bytes the disk still gives
        eDiskGoes how;
        const char* row;
        const char* headline;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"gone-before.img",  "half.bin",   0,        eDiskGoes::kPulledOut,      "源磁盘已断开连接，文件未保存", "源磁盘已断开连接"},
        {"gone-during.img",  "twelve.bin", 6 * kMiB, eDiskGoes::kPulledOut,      "源磁盘已断开连接，文件未保存", "源磁盘已断开连接"},
        {"stops-before.img", "half.bin",   0,        eDiskGoes::kStopsAnswering, "源磁盘已停止响应，文件未保存", "源磁盘已停止响应"},
        {"stops-during.img", "twelve.bin", 6 * kMiB, eDiskGoes::kStopsAnswering, "源磁盘已停止响应，文件未保存", "源磁盘已停止响应"},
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
        EXPECT_EQ(rows[0].GetReason(), Utf8(c.row));
        EXPECT_TRUE(Status(page).contains(Utf8(c.headline))) << Status(page).toStdString();
        EXPECT_TRUE(LeavesBelow(destination.Path()).empty());
    }
}

// The scanned disk goes before a destination is chosen (pulled out), or no
// longer answers while it keeps its size: whatever folder is typed, the page
// says which. Once a copy found it lost, the page says so as it opens, before
// anything is typed, on the quick road and on the deep one, where the copy
// reads through a volume the scan found on the disk. A disk that went offers
// no start; one that stopped answering is asked again by 确定, and no folder
// is refused for it while it is silent.
TEST_F(ExportRecoveryTest, TheDestinationPageSaysASourceWentOrStoppedAnswering)
{
    struct tagDisk {
        const char* disk;  // one of kDisksThatGo
        bool deep;         // the whole disk scanned deep, else its volume quick
        bool copied;       // a single copy found the loss before the page opens
        eDiskGoes how;
        int status;
        const char* said;
    };
    struct tagCase {
        const char* why;
        bool typed;
        ePlace place;
    };
    const char* const kGone = "扫描源已丢失：源磁盘已断开连接或已被更换，无法恢复文件。";
    const char* const kSilent = "源磁盘已停止响应，暂时无法恢复文件。请检查磁盘连接，待其恢复响应后点击确定重试。";
    constexpr int kGoneStatus = CExportPathSelectWidget::kStatusSourceGone;
    constexpr int kSilentStatus = CExportPathSelectWidget::kStatusSourceSilent;
    // clang-format off
    const tagDisk kDisks[] = {
        {"gone-dialog.img",  false, false, eDiskGoes::kPulledOut,      kGoneStatus,   kGone},
        {"stops-dialog.img", false, false, eDiskGoes::kStopsAnswering, kSilentStatus, kSilent},
        {"gone-copied.img",  false, true,  eDiskGoes::kPulledOut,      kGoneStatus,   kGone},
        {"stops-copied.img", false, true,  eDiskGoes::kStopsAnswering, kSilentStatus, kSilent},
        {"gone-deep.img",    true,  true,  eDiskGoes::kPulledOut,      kGoneStatus,   kGone},
        {"stops-deep.img",   true,  true,  eDiskGoes::kStopsAnswering, kSilentStatus, kSilent},
    };
    const tagCase kCases[] = {
        {"no folder yet",    false, ePlace::kElsewhere},
        {"any other folder", true,  ePlace::kElsewhere},
        {"an NTFS volume",   true,  ePlace::kNtfs},
    };
    // clang-format on
    for (const tagDisk& d : kDisks) {
        SCOPED_TRACE(d.disk);
        TearDown();
        const std::string disk = s_folder->File(d.disk);
        ASSERT_TRUE(d.deep ? ScanDeep(disk) : Scan("(FAT32)", disk));
        tagSTD_FILEINFO record;
        ASSERT_TRUE(RecordOf("half.bin", record));
        ASSERT_TRUE(PullScannedDisk(0, d.how));
        CTestFolder destination;
        if (d.copied) {
            CTestFolder elsewhere;
            CExportTaskWidget copy(nullptr);
            RecoverOne(copy, elsewhere.Path(), record);
        }
        for (const tagCase& c : kCases) {
            SCOPED_TRACE(c.why);
            // Nothing read the disk since it went: there is nothing to say yet.
            if (!c.typed && !d.copied) continue;
            Describe(c.place);
            CExportPathSelectWidget page(nullptr);
            page.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, kMiB, false);
            if (c.typed)
                page.findChild<QLineEdit*>("exportPathEdit")->setText(QString::fromStdString(destination.Path()));
            EXPECT_EQ(page.GetStatus(), d.status);
            QPushButton* confirm = page.findChild<QPushButton*>("exportConfirmButton");
            EXPECT_EQ(confirm->isEnabled(), d.status == kSilentStatus);
            QLabel* error = page.findChild<QLabel*>("exportErrorLabel");
            EXPECT_FALSE(error->isHidden());
            EXPECT_EQ(error->text(), Utf8(d.said));
            // Still silent, the disk is asked again and nothing starts.
            QSignalSpy started(&page, &CExportPathSelectWidget::signalExportBtnClicked);
            if (confirm->isEnabled()) confirm->click();
            EXPECT_TRUE(started.isEmpty());
            EXPECT_EQ(page.GetStatus(), d.status);
        }
    }
}

}  // namespace
