// Checked items recovered through the engine's recovery task: into the
// dated folder, with the rights of the user, into destinations refused,
// unusable or full.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDateTime>
#include <QLabel>
#include <QProgressBar>

#include <map>
#include <string>
#include <vector>

#include "CExportFileDialog.h"
#include "CExportPathSelectWidget.h"
#include "CExportTaskWidget.h"
#include "CMessageDialog.h"
#include "DiskImageTools.h"
#include "EngineProgress.h"
#include "ExportRecoveryBed.h"
#include "ImageDiskScan.h"
#include "ListRowRecord.h"
#include "ModalDialog.h"
#include "NobodyHome.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "ProductAdapter/DRDestinationVolume.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "RecordingOpener.h"
#include "RecoveryRun.h"
#include "ScopedEnv.h"
#include "Screenshot.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/DRSelectionTotalsHook.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

using namespace NORV;

namespace {

// Recovers the checked files from each scanned volume into a fresh destination, then checks the
// dated folder, every file's bytes against its pattern, one successful row per ticked file, and
// the finished status.
TEST_F(ExportRecoveryTest, CheckedFilesComeBackIntoTheDatedFolder)
{
    // A case gives the volume's prefix for Scan, the text added after the destination path, and
    // how many fixture files that volume holds.
    struct tagCase {
        const char* prefix;
        const char* slash;
        unsigned files;
    };
    // The NTFS volume holds the small files only.
    const tagCase kCases[] = {{"(FAT32)", "", kFileCount}, {"(NTFS)", "/", 3}};
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.prefix);
        // The NTFS volume is made through FUSE; where s_ntfsMade is false, that case is passed
        // over with a printed note instead of failing.
        if (std::string(c.prefix) == "(NTFS)" && !s_ntfsMade) {
            std::printf("NTFS case skipped: FUSE does not work here\n");
            continue;
        }
        // TearDown is called by hand so that each case starts from its own scan, not from the
        // previous case's results and ticks.
        TearDown();
        ASSERT_TRUE(Scan(c.prefix));
        TickPathTree();
        // The count the results page passes: the engine's own total of the ticked files.
        unsigned long long largest = 0, total = 0, maximum = 0;
        unsigned int ticked = 0;
        // Of the four totals only ticked is used: it is the count handed to the page and the
        // number of rows expected. It is compared with at least, not exactly, since the engine's
        // count may exceed the fixture files.
        GetSelectionTotals()(largest, total, maximum, ticked, Views(), kTreePath, 0, 0);
        EXPECT_GE(ticked, c.files);
        CTestFolder destination;
        CExportTaskWidget page(nullptr);
        // For NTFS the path ends in a slash, so a trailing slash must still yield one dated folder
        // directly below the destination.
        RecoverChecked(page, destination.Path() + c.slash, ticked);
        ExpectDatedFolder(destination.Path(), page.GetFolder());
        const std::map<std::string, std::string> written = LeavesBelow(page.GetFolder().toStdString());
        for (const tagFixtureFile& file : kFiles) {
            // Files over 2 MiB are skipped only when the case holds fewer than kFileCount files,
            // which is the NTFS volume with its three small files.
            if (file.bytes > 2 * kMiB && c.files < kFileCount) continue;
            EXPECT_EQ(written.count(file.name), 1u) << file.name;
            // Guards at(), which would throw for a file already reported missing on the line
            // above.
            if (written.count(file.name)) {
                EXPECT_TRUE(written.at(file.name) == PatternFiller(file.bytes, file.seed)) << file.name;
            }
        }
        const std::vector<CExportFileItem> rows = Rows(page);
        EXPECT_EQ(rows.size(), ticked);
        for (const CExportFileItem& row : rows) EXPECT_TRUE(row.GetSuccess()) << row.GetName().toStdString();
        EXPECT_EQ(Status(page), Utf8(kDone));
        // Once finished, the label naming the file being copied must be hidden.
        EXPECT_TRUE(page.findChild<QLabel*>("exportFileNameLabel")->isHidden());
    }
}

// The dated folder's name is foreseeable: another user who made the next
// seconds' names first (a folder anyone may write, a link to a folder of
// hers) gets nothing, on either road. The files land in a folder the
// recovery made, "(2)" after the name, which the page then opens.
TEST_F(ExportRecoveryTest, TheDatedFolderIsMadeNewPastAPlantedFolderAndLink)
{
    // Names are planted from one second before now to 119 seconds after, so the recovery's folder
    // name falls among them as long as it is chosen within two minutes.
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
            // mkdir's mode is cut by the umask, so chmod sets 0777 afterwards, making each planted
            // folder writable by anyone.
            ASSERT_EQ(mkdir(planted.back().c_str(), 0777), 0);
            ASSERT_EQ(chmod(planted.back().c_str(), 0777), 0);
            // The "(1)" name of every planted second is a link to hers; following it would write
            // into her folder.
            ASSERT_EQ(symlink(hers.Path().c_str(), destination.File(name + "(1)").c_str()), 0);
        }
        CExportTaskWidget page(nullptr);
        if (c.single)
            RecoverOne(page, destination.Path(), record);
        else
            RecoverChecked(page, destination.Path(), kFileCount);
        // The folder must be the destination, a date and time, "(2)" and a trailing slash: for
        // every planted second both the plain name and "(1)" are taken.
        const QRegularExpression shape("^" + QRegularExpression::escape(QString::fromStdString(destination.Path())) +
                                       "/\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\(2\\)/$");
        EXPECT_TRUE(shape.match(page.GetFolder()).hasMatch()) << page.GetFolder().toStdString();
        const std::map<std::string, std::string> written = LeavesBelow(page.GetFolder().toStdString());
        for (const tagFixtureFile& file : kFiles) {
            if (c.single && std::string(file.name) != "half.bin") continue;
            ASSERT_EQ(written.count(file.name), 1u) << file.name;
            EXPECT_TRUE(written.at(file.name) == PatternFiller(file.bytes, file.seed)) << file.name;
        }
        // rmdir fails on a folder that is not empty, so a 0 result proves nothing was written into
        // the planted folder; it also removes it.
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
    // All files are ticked, but the page is given 2 as the count; it shows only two rows and
    // reports problems for the outcomes beyond them.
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
        // Describe makes every destination read as lying on the scanned image;
        // SetDestinationDescriber(nullptr) at the end of the block takes that away before the next
        // cases.
        Describe(ePlace::kScannedImage);
        CTestFolder destination;
        CExportTaskWidget page(nullptr);
        RecoverChecked(page, destination.Path(), kFileCount);
        const std::vector<CExportFileItem> rows = Rows(page);
        EXPECT_EQ(rows.size(), kFileCount);
        for (const CExportFileItem& row : rows) {
            EXPECT_FALSE(row.GetSuccess());
            // Every ticked file gets the same failed row, and no row reports success.
            EXPECT_EQ(row.GetReason(), Utf8("文件未能写入"));
        }
        EXPECT_TRUE(destination.Entries().empty()) << "no dated folder is made before the check";
        // Why, once, in the status; no folder to open, and no full bar beside a failure.
        EXPECT_EQ(Status(page), Utf8(kOnScannedDrive));
        EXPECT_FALSE(OpenOffered(page));
        // The bar stays at 0, not full, when the recovery ended in refusal.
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
    // The destination holds only the file "plain"; the count at the end checks that no case
    // created anything beside it.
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
        // Each path is tried by both forms. The checked form is started through Initialize with no
        // list and no record, and its rows are read directly afterwards.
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
            // A refused destination gives a single row whose name is the reason, not a file name.
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].GetName(), Utf8(c.row));
            EXPECT_FALSE(rows[0].GetSuccess());
            EXPECT_EQ(Status(page), Utf8(kNothingRecovered));
            EXPECT_FALSE(OpenOffered(page)) << "no folder was made";
            // The recovery thread must never have started for a refused path.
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
    // Without an effective uid of 0 the process cannot act for another user, so the test is
    // skipped.
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root acts for another user";
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf("half.bin", record));
    struct tagCase {
        const char* why;
        // A pointer to a CNobodyHome member chooses the folder that the link points to; it is
        // called through .* when the link is made.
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
        // The path given to the recovery is a link named "Recovered" in the user's home, so the
        // folder that is finally reached depends on where the link points.
        const std::string link = nobody.LinkInHome("Recovered", (nobody.*c.target)());
        CExportTaskWidget page(nullptr);
        if (c.single) {
            RecoverOne(page, link, record);
        } else {
            RecoverChecked(page, link, kFileCount);
        }
        // Both of root's folders must stay empty in every case, including the ones where the
        // user's own folder is the target.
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
        // The dated folder and every file in it must belong to nobody, not root. GetFolder ends in
        // a slash, so folder plus a relative name forms a full path.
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
        // SUDO_UID is cleared for this pass, so that root appears to be logged in itself rather
        // than acting through sudo.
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

// A file-size limit stands for a full destination: writes past it fail.
TEST_F(ExportRecoveryTest, AFullDestinationGivesFailedRows)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    tagSTD_FILEINFO record;
    ASSERT_TRUE(RecordOf("one.bin", record));
    rlimit before{};
    // The old limit is kept so that it can be set back once both recoveries are done.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Ignored for this case alone, so writes past the limit just fail; what
    // was there before (an ending signal's handler) comes back after.
    const sighandler_t sizeSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    // A 512 KiB soft limit; the expected outcomes show that only the empty file fits below it.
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
    // The limit and the handler are restored before any ASSERT, which would return early and leave
    // them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, sizeSignal);
    // One file's row reads as the same file's row of the checked files.
    const QString full = Utf8("目标磁盘已满，文件未能写入");
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].GetMark(), eExportMark::NotKept);
    EXPECT_EQ(single[0].GetReason(), full);
    EXPECT_EQ(singleStatus, Utf8("数据恢复失败：目标磁盘已满"));
    std::map<QString, QString> outcomes;
    // Each row's name maps to "ok" or to its reason, so one comparison covers all four files.
    for (const CExportFileItem& row : checked) outcomes[row.GetName()] = row.GetSuccess() ? "ok" : row.GetReason();
    EXPECT_EQ(outcomes, (std::map<QString, QString>{
                            {"zero.bin", "ok"}, {"one.bin", full}, {"half.bin", full}, {"twelve.bin", full}}));
    EXPECT_EQ(checkedStatus, Utf8("数据恢复未完成：目标磁盘已满"));
    // No copy cut short keeps a real name: only the empty file was recovered.
    std::vector<std::string> left;
    // Only the names of the leaves are kept; zero.bin must be the only file left in either dated
    // folder.
    for (const auto& file : LeavesBelow(destination.Path())) left.push_back(file.first);
    EXPECT_EQ(left, std::vector<std::string>{"zero.bin"});
}

}  // namespace
