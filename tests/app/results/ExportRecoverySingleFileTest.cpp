// One file recovered from the preview: a run of the engine's recovery over
// that file alone, shown in its row, named as the engine names it, kept with
// its own mark when damaged, stopped at the user's limit, and out of other
// users' reach.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QProgressBar>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "CExportTaskWidget.h"
#include "DiskImageTools.h"
#include "ExportRecoveryBed.h"
#include "FailingReadHolder.h"
#include "GatedReadHolder.h"
#include "ListRowRecord.h"
#include "NobodyHome.h"
#include "OnlookerOpens.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RecoveryRun.h"
#include "ScopedEnv.h"
#include "ScopedNoAnswerBound.h"

using namespace NORV;

namespace {

// The byte offset on the disk image of the first bytes of a fixture file.
uint64_t OffsetOnDisk(const std::string& disk, const tagFixtureFile& file)
{
    std::ifstream in(disk, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string head = PatternFiller(file.bytes, file.seed).substr(0, 4096);
    const size_t at = image.find(head);
    return at == std::string::npos ? 0 : static_cast<uint64_t>(at);
}

// Puts a damaged place below the scanned disk's reads: the disk still
// answers, the place reads as zeros and is counted.
bool DamageScannedDisk(IDRFileHandle& device, uint64_t from, uint64_t to)
{
    const auto held = CDRRefPtr<IDRRealFileHandle>::Adopt(device.GetHandle());
    if (!held) return false;
    const auto damaged = CDRRefPtr<IDRRealFileHandle>::Adopt(
        new CDamagedRangeHolder(::dup(static_cast<int>(held->GetHandle())), from, to));
    return device.SetHandle(damaged.Get(), nullptr, 0) == 0;
}

TEST_F(ExportRecoveryTest, OneFileOfEachSizeIsRecoveredWholeByItsRun)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    for (const tagFixtureFile& file : kFiles) {
        SCOPED_TRACE(file.name);
        tagSTD_FILEINFO record;
        ASSERT_TRUE(RecordOf(file.name, record));
        CTestFolder destination;
        CExportTaskWidget page(nullptr);
        page.Initialize(QString::fromStdString(destination.Path()), kTreePath, &m_list, &m_pathTree, &m_typeTree,
                        &m_deletedTree, false, 1, &record, Utf8(file.name));
        ASSERT_TRUE(WaitFinished(page));
        const std::vector<CExportFileItem> rows = Rows(page);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].GetMark(), eExportMark::Recovered);
        EXPECT_EQ(Status(page), Utf8(kDone));
        EXPECT_EQ(page.findChild<QProgressBar*>("exportProgressBar")->value(), 100);
        EXPECT_TRUE(LeavesBelow(page.GetFolder().toStdString())[file.name] == PatternFiller(file.bytes, file.seed));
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
    // A second recovery into the same destination (same second) makes a
    // folder of its own and leaves the first copy as it is.
    CExportTaskWidget again(nullptr);
    RecoverOne(again, destination.Path(), record);
    ASSERT_NE(again.GetFolder(), page.GetFolder());
    const std::map<std::string, std::string> first = LeavesBelow(page.GetFolder().toStdString());
    const std::map<std::string, std::string> second = LeavesBelow(again.GetFolder().toStdString());
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(first.at("half.bin") == second.at("half.bin"));
}

// The name the page holds in its record is the preview's: the file is
// written under the engine's own record's name, inside the folder.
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
        CExportTaskWidget page(nullptr);
        RecoverOne(page, folder, hostile);
        const std::vector<CExportFileItem> rows = Rows(page);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].GetName(), Utf8("one.bin"));
        EXPECT_TRUE(rows[0].GetSuccess());
    }
    for (const auto& file : FilesBelow(root.Path())) {
        EXPECT_EQ(file.first.rfind("inner/", 0), 0u) << file.first;
        EXPECT_EQ(file.first.substr(file.first.rfind('/') + 1), "one.bin");
    }
    EXPECT_EQ(FilesBelow(folder).size(), std::size(kNames));
}

// A file whose data lies partly on a damaged place of a disk that still
// answers: the copy is kept, zeros in place of what could not be read, on
// both roads alike; its row has the mark of a file kept with a note, not the
// cross of a file not kept, and the recovery never reads as failed.
TEST_F(ExportRecoveryTest, ADamagedSingleCopyIsKeptAndMarkedAsTheRecoveryKeepsIt)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf("half.bin", record));
    const uint64_t start = OffsetOnDisk(s_fatDisk, kFiles[2]);
    ASSERT_NE(start, 0u) << "half.bin was not found on the disk";
    const CDRRefPtr<IDRFileHandle> disk = ScannedDisk();
    ASSERT_TRUE(disk);
    ASSERT_TRUE(DamageScannedDisk(*disk, start + 0x10000, start + 0x11000));
    const QString damaged = Utf8("文件已写入，但部分数据无法读取或文件不完整");

    CTestFolder destination;
    CExportTaskWidget page(nullptr);
    RecoverOne(page, destination.Path(), record);
    const std::vector<CExportFileItem> rows = Rows(page);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].GetMark(), eExportMark::KeptWithNote);
    EXPECT_EQ(rows[0].GetReason(), damaged);
    EXPECT_EQ(Status(page), Utf8("数据恢复已完成，1个文件已保存但已损坏或不完整"));
    const std::map<std::string, std::string> single = LeavesBelow(page.GetFolder().toStdString());
    ASSERT_EQ(single.count("half.bin"), 1u) << "the damaged copy was not kept";

    // The same file among the checked files: the same row, the same bytes.
    TickPathTree();
    CExportTaskWidget checked(nullptr);
    RecoverChecked(checked, destination.Path(), kFileCount);
    std::map<QString, CExportFileItem> byName;
    for (const CExportFileItem& row : Rows(checked)) byName.emplace(row.GetName(), row);
    ASSERT_EQ(byName.count(Utf8("half.bin")), 1u);
    EXPECT_EQ(byName.at(Utf8("half.bin")).GetMark(), eExportMark::KeptWithNote);
    EXPECT_EQ(byName.at(Utf8("half.bin")).GetReason(), damaged);
    EXPECT_TRUE(LeavesBelow(checked.GetFolder().toStdString()).at("half.bin") == single.at("half.bin"));
}

// One file is a run of its bytes: while its copy waits halfway through the
// file the bar shows the share already written, not 0 until the end.
TEST_F(ExportRecoveryTest, TheBarOfOneFileMovesAsItsBytesAreWritten)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    const tagFixtureFile& twelve = kFiles[3];
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf(twelve.name, record));
    const uint64_t start = OffsetOnDisk(s_fatDisk, twelve);
    ASSERT_NE(start, 0u) << "twelve.bin was not found on the disk";
    const CDRRefPtr<IDRFileHandle> disk = ScannedDisk();
    ASSERT_TRUE(disk);
    const auto held = CDRRefPtr<IDRRealFileHandle>::Adopt(disk->GetHandle());
    ASSERT_TRUE(held);
    // Reads of the file's second half wait until the gate opens.
    const auto gate = CDRRefPtr<CGatedReadHolder>::Adopt(
        new CGatedReadHolder(::dup(static_cast<int>(held->GetHandle())), start + twelve.bytes / 2));
    ASSERT_EQ(disk->SetHandle(gate.Get(), nullptr, 0), 0);
    // The held read is the test's: no no-answer box comes up over it.
    const CScopedNoAnswerBound patient(std::chrono::seconds(60));
    CTestFolder destination;
    CExportTaskWidget page(nullptr);
    page.Initialize(QString::fromStdString(destination.Path()), kTreePath, &m_list, &m_pathTree, &m_typeTree,
                    &m_deletedTree, false, 1, &record, Utf8(twelve.name));
    auto* bar = page.findChild<QProgressBar*>("exportProgressBar");
    const bool reached = gate->WaitForReader(std::chrono::seconds(30));
    const bool moved = reached && QTest::qWaitFor([bar] { return bar->value() > 0; }, 5000);
    const int halfway = bar->value();
    gate->Open();
    ASSERT_TRUE(reached) << "the copy never reached the file's second half";
    EXPECT_TRUE(moved) << "the bar stayed at 0 while half the file was written";
    EXPECT_LT(halfway, 100) << "the bar was full before the file was";
    ASSERT_TRUE(WaitFinished(page));
    EXPECT_EQ(bar->value(), 100);
    EXPECT_TRUE(LeavesBelow(page.GetFolder().toStdString())[twelve.name] == PatternFiller(twelve.bytes, twelve.seed));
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
    for (const CExportFileItem& row : Rows(page)) EXPECT_NE(row.GetMark(), eExportMark::Recovered);
    EXPECT_EQ(Status(page), Utf8(kNothingRecovered));
    EXPECT_TRUE(FilesBelow(destination.Path()).empty());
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
    CScopedEnv env;
    env.Set("PKEXEC_UID", nullptr);
    env.Set("SUDO_GID", nullptr);
    env.Set("SUDO_UID", std::to_string(CScopedUserRights::NobodyId()).c_str());
    CExportTaskWidget page(nullptr);
    RecoverOne(page, home, record);
    const std::vector<CExportFileItem> rows = Rows(page);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].GetReason(), Utf8("目标磁盘已满，文件未能写入"));
    EXPECT_EQ(Status(page), Utf8("数据恢复失败：目标磁盘已满"));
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
    RecoverOne(page, shared, record);
    const std::string folder = page.GetFolder().toStdString();
    ASSERT_EQ(LeavesBelow(folder).count("half.bin"), 1u);
    // The shared folder itself is open to the onlooker: only what the copy
    // made is closed.
    EXPECT_EQ(OpenedByOnlooker({shared, folder, folder + "/half.bin"}), 1);
}

}  // namespace
