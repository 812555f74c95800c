// One file recovered through the page's worker: copied in blocks, shown in
// its row, named safely, failed when damaged, short or empty, stopped at
// the user's limit, and out of other users' reach.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>

#include "CExportFileDialog.h"
#include "CExportFileThread.h"
#include "CExportPathSelectWidget.h"
#include "CExportResultModel.h"
#include "CExportTaskWidget.h"
#include "DiskImageTools.h"
#include "EngineProgress.h"
#include "ExportRecoveryBed.h"
#include "FailingReadHolder.h"
#include "GatedReadHolder.h"
#include "ImageDiskScan.h"
#include "ListRowRecord.h"
#include "ModalDialog.h"
#include "NobodyHome.h"
#include "OnlookerOpens.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "RecordingOpener.h"
#include "RecoveryRun.h"
#include "ScopedEnv.h"
#include "Screenshot.h"

using namespace NORV;

namespace {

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

// The single file's dated folder, made in a folder all users share (as
// /tmp), is its owner's alone: no other user opens it or the copy in it.
TEST_F(ExportRecoveryTest, NoOtherUserReachesASingleCopyInASharedFolder)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root can look as another user";
    ASSERT_TRUE(Scan("(FAT32)"));
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf("half.bin", record));
    CTestFolder base;
    ASSERT_EQ(chmod(base.Path().c_str(), 0755), 0);
    const std::string shared = base.File("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    CScopedEnv env;
    env.Set("SUDO_UID", nullptr);
    env.Set("PKEXEC_UID", nullptr);
    CExportTaskWidget page(nullptr);
    page.Initialize(QString::fromStdString(shared), kTreePath, &m_list, &m_pathTree, &m_typeTree, &m_deletedTree, false,
                    1, &record, Utf8("half.bin"));
    ASSERT_TRUE(WaitFinished(page));
    const std::string folder = page.GetFolder().toStdString();
    ASSERT_EQ(LeavesBelow(folder).count("half.bin"), 1u);
    // The shared folder itself is open to the onlooker: only what the copy
    // made is closed.
    EXPECT_EQ(OpenedByOnlooker({shared, folder, folder + "/half.bin"}), 1);
}

}  // namespace
