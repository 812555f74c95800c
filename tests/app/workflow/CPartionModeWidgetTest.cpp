// The lost-partition page over a disk whose table was zeroed: the disk
// rows, the search and its polls, stopping and leaving, and the scan of the
// found partition it hands on. The engine keeps every disk it has listed, so
// each case offers its disks to a scan driver of its own.
#include "CPartionModeWidget.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

#include "CDataScanWidget.h"
#include "CDeviceOfflineGuard.h"
#include "CDeviceOfflineManager.h"
#include "CEngineTask.h"
#include "CMessageDialog.h"
#include "DiskImageTools.h"
#include "DriveChoice.h"
#include "EngineDriveCalls.h"
#include "EngineProgress.h"
#include "LostPartitionDisk.h"
#include "ModalDialog.h"
#include "ModePageDisks.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ResultTrees.h"
#include "ScanDriverTestBed.h"
#include "ScopedNoAnswerBound.h"
#include "WorkflowVocabulary.h"
#include "diskarb/DiskCatalog.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

constexpr int kAllTypes = 2147483647;

class CPartionModeWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder;
        s_made = MakeLostPartitionDisk(*s_folder, s_disk);
    }
    static void TearDownTestSuite()
    {
        diskarb::SetMachineDiskCatalogs(nullptr);
        delete s_folder;
        s_folder = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_made) << "the disk image could not be made";
        OfferDisks(*s_folder, {s_disk.path}, std::string());
    }
    void TearDown() override { EndScanDriver(); }

    static QTableWidget* DiskTable(CPartionModeWidget& page) { return page.findChildren<QTableWidget*>()[0]; }
    static QTableWidget* FoundTable(CPartionModeWidget& page) { return page.findChildren<QTableWidget*>()[1]; }
    static QPushButton* SearchButton(CPartionModeWidget& page) { return page.findChild<QPushButton*>("exportPath"); }

    static bool Load(CPartionModeWidget& page)
    {
        page.Initialize();
        return QTest::qWaitFor([&] { return page.IsLoaded(); }, 20000);
    }
    // Lists the disks and chooses the first row, as the user's click on it does.
    static bool LoadAndChooseFirst(CPartionModeWidget& page)
    {
        if (!Load(page) || DiskTable(page)->rowCount() == 0) return false;
        page.slotDiskItemSelectionClick(0, 0);
        return true;
    }
    static bool WaitForSearchEnd(CPartionModeWidget& page)
    {
        return QTest::qWaitFor([&] { return !page.IsSearching(); }, 60000);
    }
    // The disk table's row of an image, found by the node the engine reports
    // for it; -1 when it is not listed.
    static int RowOfImage(CPartionModeWidget& page, const std::string& image)
    {
        for (int row = 0; row < DiskTable(page)->rowCount(); ++row)
            if (EngineLink::DriveNodeOfRow(page.GetListModel(), row) == QString::fromStdString(image)) return row;
        return -1;
    }
    static QString Cell(QTableWidget* table, int row, int column)
    {
        QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    }

    static CTestFolder* s_folder;
    static tagLostPartitionDisk s_disk;
    static bool s_made;
};

// A running search's progress as its task reports it.
EngineProgress Searching(uint64_t total, uint64_t left, uint64_t done)
{
    EngineProgress progress;
    progress.running = true;
    progress.total = total;
    progress.left = left;
    progress.done = done;
    return progress;
}

CTestFolder* CPartionModeWidgetTest::s_folder = nullptr;
tagLostPartitionDisk CPartionModeWidgetTest::s_disk;
bool CPartionModeWidgetTest::s_made = false;

TEST_F(CPartionModeWidgetTest, FileSystemNamesOfTheEngineCodes)
{
    struct tagCase {
        int code;
        const char* name;
    };
    const tagCase kCases[] = {
        {7, "NTFS"},     {12, "FAT32"},    {253, "exFAT"},
        {687, "APFS"},   {11, "未知格式"},  // the former-file-system dialog's FAT32, not the engine's
        {0, "未知格式"}, {-1, "未知格式"},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CPartionModeWidget::FileSystemName(c.code), QString::fromUtf8(c.name));
    }
}

TEST_F(CPartionModeWidgetTest, SearchOnTheWipedDiskListsBothVolumesAndChoosesTheFirst)
{
    CPartionModeWidget page(nullptr);
    QSignalSpy state(&page, &CBaseModeWidget::signalRefreshStateChange);
    ASSERT_TRUE(Load(page));
    QTableWidget* disks = DiskTable(page);
    ASSERT_EQ(disks->rowCount(), 1);
    EXPECT_EQ(Cell(disks, 0, 3), "1");
    EXPECT_EQ(disks->currentRow(), -1) << "no disk is chosen for the user";
    EXPECT_FALSE(SearchButton(page)->isEnabled()) << "the search waits for a choice";
    page.slotScanDiskBtnClicked(false);
    EXPECT_FALSE(page.IsSearching()) << "a search of no disk";
    page.slotDiskItemSelectionClick(0, 0);
    EXPECT_TRUE(SearchButton(page)->isEnabled());
    ASSERT_FALSE(state.isEmpty());
    EXPECT_EQ(state.last(), (QList<QVariant>{false, true})) << "Next stays off while only a disk is chosen";

    page.slotScanDiskBtnClicked(false);
    QListModelCommon* model = page.GetFoundPartitionModel();
    page.slotScanDiskBtnClicked(false);
    EXPECT_EQ(page.GetFoundPartitionModel(), model) << "a second press starts no second search";
    EXPECT_EQ(state.last(), (QList<QVariant>{true, true}));
    EXPECT_FALSE(disks->isEnabled());
    EXPECT_TRUE(page.findChild<QProgressBar*>("FindPartionProgress")->isVisibleTo(&page));
    EXPECT_EQ(FoundTable(page)->rowCount(), 0) << "rows appear only when a poll reads the model";
    ASSERT_TRUE(WaitForSearchEnd(page));

    QTableWidget* found = FoundTable(page);
    ASSERT_EQ(found->rowCount(), 2);
    EXPECT_EQ(found->rowCount(), model->GetItemCount());
    EXPECT_EQ(Cell(found, 0, 3), "FAT32");
    EXPECT_EQ(Cell(found, 0, 4), QString::number(tagLostPartitionDisk::kFat32StartSector));
    EXPECT_EQ(Cell(found, 1, 3), "NTFS");
    EXPECT_EQ(Cell(found, 1, 4), QString::number(tagLostPartitionDisk::kNtfsStartSector));
    EXPECT_EQ(Cell(found, 1, 0), "Photos");
    EXPECT_FALSE(Cell(found, 0, 1).isEmpty());
    EXPECT_EQ(found->currentRow(), 0);
    EXPECT_EQ(state.last(), (QList<QVariant>{false, false})) << "Next is enabled for the chosen partition";
    EXPECT_FALSE(SearchButton(page)->isEnabled()) << "a search ends with the search button off";
    EXPECT_TRUE(disks->isEnabled());

    DriveChoice choice;
    page.FillDriveChoice(choice);
    EXPECT_EQ(choice.disks, page.GetListModel());
    EXPECT_EQ(choice.partitions, model);
    EXPECT_EQ(choice.row, 0);

    // The disk row already chosen again: nothing changes; choosing it clears the partition.
    page.slotDriveItemSelectionClick(1, 0);
    page.slotDiskItemSelectionClick(0, 0);
    EXPECT_TRUE(SearchButton(page)->isEnabled());
    EXPECT_EQ(state.last(), (QList<QVariant>{false, true}));
    page.FillDriveChoice(choice);
    EXPECT_EQ(choice.row, -1);
    page.Uninitialize(true);
    EXPECT_EQ(page.GetFoundPartitionModel(), nullptr);
    EXPECT_EQ(found->rowCount(), 0);
}

// Another page's refresh offers no disk while it runs: a search started then
// waits for it, the page busy, and searches the chosen disk.
TEST_F(CPartionModeWidgetTest, ASearchStartedDuringARefreshWaitsForItAndFindsThePartitions)
{
    CPartionModeWidget page(nullptr);
    ASSERT_TRUE(LoadAndChooseFirst(page));
    CListingGate gate;
    CPartionModeWidget other(nullptr);
    other.Initialize();
    ASSERT_TRUE(QTest::qWaitFor([] { return CListingGate::Waiting(); }, 10000)) << "no refresh got under way";
    page.slotScanDiskBtnClicked(false);
    EXPECT_TRUE(page.IsSearching()) << "the page is busy while it waits";
    QTimer::singleShot(300, [&gate] { gate.Open(); });
    ASSERT_TRUE(WaitForSearchEnd(page));
    EXPECT_EQ(FoundTable(page)->rowCount(), int(s_disk.files.size()));
    other.Uninitialize(true);
    page.Uninitialize(true);
}

// Back on the page (a new one, as the workflow builds it), the disk searched
// last is the chosen row again, wherever the listing puts it; so a search
// right away searches that disk, not the first row's.
TEST_F(CPartionModeWidgetTest, TheDiskSearchedLastIsChosenAgainOnANewPage)
{
    CBaseModeWidget::ForgetLastChoice();
    CTestFolder folder;
    std::string empty;
    ASSERT_TRUE(MakeEmptyLostPartitionDisk(folder, empty));
    OfferDisks(*s_folder, {s_disk.path, empty}, std::string());
    std::string searched;
    {
        CPartionModeWidget page(nullptr);
        ASSERT_TRUE(Load(page));
        ASSERT_EQ(DiskTable(page)->rowCount(), 2);
        ASSERT_EQ(DiskTable(page)->currentRow(), -1) << "a first visit chooses no row";
        // The disk of the second row, so that a page choosing the first row would miss it.
        searched = RowOfImage(page, s_disk.path) == 0 ? empty : s_disk.path;
        const int row = RowOfImage(page, searched);
        ASSERT_GT(row, 0);
        page.slotDiskItemSelectionClick(row, 0);
        page.slotScanDiskBtnClicked(false);
        ASSERT_TRUE(WaitForSearchEnd(page));
        page.Uninitialize(true);
    }
    CPartionModeWidget again(nullptr);
    ASSERT_TRUE(Load(again));
    EXPECT_EQ(DiskTable(again)->currentRow(), RowOfImage(again, searched));
    again.Uninitialize(true);
    CBaseModeWidget::ForgetLastChoice();
}

// The disk went after the listing: the search reads nothing, says the disk is
// no longer available, and the page lists the disks anew, the gone one no
// longer among them, so the user chooses again among what is there; whether
// another page listed the drives since, or the engine, still listing the
// disk, cannot open it again.
TEST_F(CPartionModeWidgetTest, ASearchOfADiskThatWentSaysItIsNoLongerAvailable)
{
    CTestFolder folder;
    const std::string stays = folder.Write("stays.img", std::string(8 << 20, '\0'));
    for (const bool listedSince : {true, false}) {
        SCOPED_TRACE(listedSince ? "listed since" : "not listed since");
        EndScanDriver();
        OfferDisks(*s_folder, {s_disk.path, stays}, std::string());
        CPartionModeWidget page(nullptr);
        ASSERT_TRUE(Load(page));
        const int goneRow = RowOfImage(page, s_disk.path);
        ASSERT_GE(goneRow, 0) << "the disk is not listed";
        page.slotDiskItemSelectionClick(goneRow, 0);
        OfferDisks(*s_folder, {stays}, std::string());
        CPartionModeWidget other(nullptr);
        if (listedSince) {
            ASSERT_TRUE(Load(other));
        }
        QString told;
        OnModalDialog([&told](QDialog* shown) {
            for (QLabel* label : shown->findChildren<QLabel*>()) told += label->text();
            shown->reject();
        });
        page.slotScanDiskBtnClicked(false);
        ASSERT_TRUE(WaitForSearchEnd(page));
        EXPECT_TRUE(told.contains(QString::fromUtf8("要扫描的驱动器已不可用"))) << told.toStdString();
        EXPECT_EQ(FoundTable(page)->rowCount(), 0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page.IsLoaded() && DiskTable(page)->rowCount() == 1 && RowOfImage(page, stays) == 0; }, 20000))
            << "the gone disk's row is still listed";
        EXPECT_EQ(DiskTable(page)->currentRow(), -1) << "a disk was chosen for the user";
        EXPECT_FALSE(SearchButton(page)->isEnabled()) << "the search waits for the user's choice";
        page.slotDiskItemSelectionClick(0, 0);
        EXPECT_TRUE(SearchButton(page)->isEnabled()) << "the user may choose and search again";
        other.Uninitialize(true);
        page.Uninitialize(true);
    }
}

// A disk of zeros holds no partition to find: the page says the search found
// none, and a search that found some says nothing of the kind.
TEST_F(CPartionModeWidgetTest, ASearchThatFindsNothingSaysSo)
{
    CTestFolder folder;
    const std::string zeros = folder.Write("zeros.img", std::string(8 << 20, '\0'));
    struct tagCase {
        const char* why;
        std::string disk;
        bool noneFound;
    };
    const tagCase kCases[] = {{"a disk of zeros", zeros, true}, {"the wiped disk", s_disk.path, false}};
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // The pages of the round before went at its end, after its driver:
        // one made a new driver over the disks offered then.
        EndScanDriver();
        OfferDisks(folder, {c.disk}, std::string());
        CPartionModeWidget page(nullptr);
        ASSERT_TRUE(LoadAndChooseFirst(page));
        ASSERT_EQ(DiskTable(page)->rowCount(), 1);
        QLabel* none = page.findChild<QLabel*>("noneFoundLabel");
        ASSERT_TRUE(none);
        page.slotScanDiskBtnClicked(false);
        EXPECT_FALSE(none->isVisibleTo(&page)) << "not while searching";
        ASSERT_TRUE(WaitForSearchEnd(page));
        EXPECT_EQ(FoundTable(page)->rowCount() == 0, c.noneFound);
        EXPECT_EQ(none->isVisibleTo(&page), c.noneFound);
        if (c.noneFound) {
            EXPECT_TRUE(none->text().contains(QString::fromUtf8("未找到丢失的分区")));
        }
        page.Uninitialize(true);
    }
}

// A disk that goes while it is searched, pulled out or no longer answering,
// was not searched whole: the page says the source is lost, not that the
// disk holds no partition, and offers nothing to scan.
TEST_F(CPartionModeWidgetTest, ASearchWhoseDiskWentSaysTheSourceIsLost)
{
    CTestFolder folder;
    // Long enough to search that it is still running when it goes.
    const std::string large = folder.File("large.img");
    ASSERT_TRUE(MakeSparseFile(large, 64ULL << 30));
    for (const eDiskGoes how : {eDiskGoes::kPulledOut, eDiskGoes::kStopsAnswering}) {
        SCOPED_TRACE(how == eDiskGoes::kPulledOut ? "pulled out" : "stopped answering");
        EndScanDriver();
        OfferDisks(folder, {large}, std::string());
        CPartionModeWidget page(nullptr);
        QSignalSpy state(&page, &CBaseModeWidget::signalRefreshStateChange);
        ASSERT_TRUE(LoadAndChooseFirst(page));
        page.slotScanDiskBtnClicked(false);
        ASSERT_TRUE(page.IsSearching());
        ASSERT_TRUE(PullOutSearchedDisk(how));
        ASSERT_TRUE(WaitForSearchEnd(page));
        QLabel* lost = page.findChild<QLabel*>("sourceLostLabel");
        ASSERT_TRUE(lost);
        EXPECT_TRUE(lost->isVisibleTo(&page));
        EXPECT_TRUE(lost->text().contains(QString::fromUtf8("扫描源已丢失")));
        EXPECT_FALSE(page.findChild<QLabel*>("noneFoundLabel")->isVisibleTo(&page)) << "not told as searched";
        EXPECT_FALSE(FoundTable(page)->isEnabled());
        EXPECT_EQ(state.last(), (QList<QVariant>{false, true})) << "Next stays off";
        page.Uninitialize(true);
    }
}

// Every dialog shown while it lives is answered with 取消 and its texts kept,
// the no-answer question and any notice after it alike.
class CEveryDialogCancelled : public QObject {
public:
    CEveryDialogCancelled()
    {
        connect(&m_timer, &QTimer::timeout, this, &CEveryDialogCancelled::Poll);
        m_timer.start(10);
    }
    const QString& Told() const { return m_told; }

private:
    void Poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        for (QLabel* label : dialog->findChildren<QLabel*>()) m_told += label->text() + "\n";
        dialog->done(CMessageDialog::ResultCancel);
    }

    QString m_told;
    QTimer m_timer;
};

// The disk table's row of a block device among the machine's disks; -1
// when it is not listed.
int RowOfNode(CPartionModeWidget& page, const std::string& node)
{
    struct stat status {};
    if (::stat(node.c_str(), &status) != 0) return -1;
    const QString wanted = QStringLiteral("dev %1:%2").arg(major(status.st_rdev)).arg(minor(status.st_rdev));
    for (int row = 0; row < page.GetListModel()->GetItemCount(); ++row)
        if (EngineLink::DriveNodeOfRow(page.GetListModel(), row) == wanted) return row;
    return -1;
}

// A disk that hangs while it is searched (a disk on a bridge whose sectors
// lie on a mount whose file-system daemon stopped): the user is told it
// stopped answering, never that it was removed, and once it answers again
// the next search finds its partitions, at the first try.
TEST_F(CPartionModeWidgetTest, ADiskThatHungIsSearchedAtTheFirstTryOnceItAnswers)
{
    constexpr std::chrono::seconds kThawedWithin{60};
    // clang-format off
    const struct {
        const char* name;
        std::chrono::milliseconds noAnswer;  // how long the start waits for the disk
    } kCases[] = {
        // The start is left while it opens the disk.
        {"the start is left first",                   std::chrono::milliseconds(500)},
        // The start's own look at what the node holds gives up first, and
        // the start is refused as one of a disk it could not open.
        {"the start's look at the disk gives up first", NORV::CDRDeviceCall::kNoAnswer},
    };
    // clang-format on
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CKillableFuseMount mount(128ull * 1024 * 1024);
    if (mount.Path().empty()) GTEST_SKIP() << mount.Why();
    CTestFolder folder(mount.Path());
    tagLostPartitionDisk lost;
    ASSERT_TRUE(MakeLostPartitionDisk(folder, lost));
    CAttachedLoop loop(lost.path, CAttachedLoop::eReads::kDirect);
    if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
    EndScanDriver();
    diskarb::SetMachineDiskCatalogs(nullptr);
    CPartionModeWidget page(nullptr);
    // The window's page that asks the user about a scanned disk that hangs.
    CDeviceOfflineManager asking(nullptr);
    CDeviceOfflineGuard::Instance().Attach(&asking, CDeviceOfflineGuard::KindScan);
    ASSERT_TRUE(Load(page));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const int row = RowOfNode(page, loop.Node());
        ASSERT_GE(row, 0) << "the disk is not listed";
        page.slotDiskItemSelectionClick(row, 0);
        ASSERT_TRUE(DropCachedPages(lost.path, loop.Node()));
        ASSERT_TRUE(mount.Freeze(true));
        {
            const CScopedNoAnswerBound bound(c.noAnswer);
            CUnfreezeLate answersLate(mount, kThawedWithin);
            CEveryDialogCancelled user;
            page.slotScanDiskBtnClicked(false);
            EXPECT_TRUE(WaitForSearchEnd(page)) << "the search over the hung disk never ended";
            EXPECT_TRUE(user.Told().contains(QString::fromUtf8("已停止响应"))) << user.Told().toStdString();
            EXPECT_FALSE(user.Told().contains(QString::fromUtf8("已不可用"))) << user.Told().toStdString();
            answersLate.Done();
        }
        ASSERT_TRUE(mount.Freeze(false));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.IsLoaded(); }, 20000)) << "the disks were not listed again";
        const int again = RowOfNode(page, loop.Node());
        ASSERT_GE(again, 0) << "the disk is no longer listed";
        page.slotDiskItemSelectionClick(again, 0);
        {
            CEveryDialogCancelled user;
            page.slotScanDiskBtnClicked(false);
            ASSERT_TRUE(WaitForSearchEnd(page));
            EXPECT_TRUE(user.Told().isEmpty()) << user.Told().toStdString();
        }
        EXPECT_EQ(FoundTable(page)->rowCount(), int(lost.files.size())) << "the disk was not searched again";
    }
    page.Uninitialize(true);
    CDeviceOfflineGuard::Instance().Detach(&asking, CDeviceOfflineGuard::KindScan);
}

// Whatever figures the search reports of a damaged disk, its bar never goes
// back and is not full while the search runs. The figures reach the page as
// its search task reports them, after a search of the wiped disk.
TEST_F(CPartionModeWidgetTest, AnyFiguresNeitherSendTheBarBackNorFillIt)
{
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    constexpr int kBarBefore = 40;
    struct tagCase {
        const char* why;
        uint64_t total;
        uint64_t left;
        uint64_t done;
        int bar;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"nothing done yet",                 100,  100,      0,            kBarBefore},
        {"less than the bar shows",          100,  80,       20,           kBarBefore},
        {"half done",                        100,  50,       50,           50},
        {"a count not known yet",            10,   10,       0,            kBarBefore},
        {"left above total",                 100,  200,      0,            kBarBefore},
        {"a huge left above the total",      1000, kMax,     0,            kBarBefore},
        {"total of 0",                       0,    0,        0,            kBarBefore},
        {"left with a total of 0",           0,    5,        0,            kBarBefore},
        {"done * 100 past 64 bits",          kMax, kMax / 2, kMax / 2 + 1, 50},
        {"one unit left",                    100,  1,        99,           99},
        {"one unit left of a huge total",    kMax, 1,        kMax - 1,     99},
        {"nothing left of a search running", 100,  0,        100,          99},
        {"done past the total",              10,   1,        20,           99},
        {"done past a huge total",           kMax, kMax - 1, kMax,         99},
    };
    // clang-format on
    CPartionModeWidget page(nullptr);
    ASSERT_TRUE(LoadAndChooseFirst(page));
    page.slotScanDiskBtnClicked(false);
    ASSERT_TRUE(WaitForSearchEnd(page));
    // The figures reach the page as its search run hands them on.
    auto feed = [&page](const EngineProgress& progress) {
        ASSERT_TRUE(QMetaObject::invokeMethod(&page, "slotSearchProgress", Qt::DirectConnection,
                                              Q_ARG(EngineProgress, progress)));
    };
    auto* bar = page.findChild<QProgressBar*>("FindPartionProgress");
    auto percentLabel = [&page] {
        QTextDocument text;
        text.setHtml(page.findChild<QLabel*>("partitionPercentLabel")->text());
        return text.toPlainText();
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        page.ChangeScanDriveStatus(true);
        ASSERT_EQ(bar->value(), 0) << "each search starts with an empty bar";
        feed(Searching(100, 100 - kBarBefore, kBarBefore));
        ASSERT_EQ(bar->value(), kBarBefore);
        feed(Searching(c.total, c.left, c.done));
        EXPECT_EQ(bar->value(), c.bar);
        EXPECT_EQ(percentLabel(), QStringLiteral("%1%已完成").arg(bar->value()));
        page.ChangeScanDriveStatus(false);
    }
}

TEST_F(CPartionModeWidgetTest, StopKeepsTheRowsShownAndLeavingStopsTheSearch)
{
    CPartionModeWidget page(nullptr);
    QSignalSpy state(&page, &CBaseModeWidget::signalRefreshStateChange);
    ASSERT_TRUE(LoadAndChooseFirst(page));
    page.slotScanDiskBtnClicked(false);
    // A poll shows what the engine found so far; the stop keeps it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.GetFoundPartitionModel()->GetItemCount() > 0; }, 60000));
    page.slotRefreshPartionTimeout();
    // A poll that saw the search end has already chosen the first row.
    const bool stillRunning = page.IsSearching();
    const int shown = FoundTable(page)->rowCount();
    EXPECT_GE(shown, 1);
    page.slotRefreshPartionCloseBtnClicked(false);
    EXPECT_FALSE(page.IsSearching());
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadFindPartition), kThreadStateNotRunning);
    EXPECT_EQ(FoundTable(page)->rowCount(), shown);
    if (stillRunning) {
        EXPECT_EQ(state.last(), (QList<QVariant>{false, true})) << "Next is off after a stop";
    }
    page.slotDriveItemSelectionClick(0, 0);
    EXPECT_EQ(state.last(), (QList<QVariant>{false, false}));

    // Leaving while a search runs: the engine is stopped before the model goes.
    page.slotDiskItemSelectionClick(0, 0);
    page.slotScanDiskBtnClicked(false);
    ASSERT_TRUE(page.IsSearching());
    page.Uninitialize(true);
    EXPECT_FALSE(page.IsSearching());
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadFindPartition), kThreadStateNotRunning);
    EXPECT_EQ(page.GetFoundPartitionModel(), nullptr);
}

TEST_F(CPartionModeWidgetTest, PageDeletedDuringASearchStopsIt)
{
    auto* page = new CPartionModeWidget(nullptr);
    ASSERT_TRUE(LoadAndChooseFirst(*page));
    page->slotScanDiskBtnClicked(false);
    delete page;
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadFindPartition), kThreadStateNotRunning);
}

TEST_F(CPartionModeWidgetTest, NoDiskListedLetsTheRefreshBeAskedAgain)
{
    OfferDisks(*s_folder, {}, std::string());
    CPartionModeWidget page(nullptr);
    QSignalSpy state(&page, &CBaseModeWidget::signalRefreshStateChange);
    ASSERT_TRUE(Load(page));
    EXPECT_EQ(DiskTable(page)->rowCount(), 0);
    EXPECT_EQ(state.last(), (QList<QVariant>{false, true}));
}

// Names listed under the scan's path tree, up to three levels down, read
// through the driver as the results page lists a folder.
QStringList ListedNames(IDataRecoveryScanDriver& driver, QTreeItemModelEx& tree)
{
    QListModelCommon list;
    tagTreeListInfo views;
    views.pList = &list;
    views.pPathTree = &tree;
    QStringList names;
    std::vector<QStandardItem*> level;
    for (int i = 0; i < tree.invisibleRootItem()->rowCount(); ++i) level.push_back(tree.invisibleRootItem()->child(i));
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        std::vector<QStandardItem*> next;
        for (QStandardItem* item : level) {
            driver.DeleteAllListItems(&list, 0, kListTypeFiles);
            if (driver.StartShowTreeChild(item, kPathTree, views, 0) != 0 || !WaitForTaskEnd(driver, kThreadListing))
                return names;
            for (int row = 0; row < list.GetItemCount(); ++row)
                names << list.data(list.index(row), QListModelCommon::kRoleName).toString();
            for (int i = 0; i < item->rowCount(); ++i) next.push_back(item->child(i));
        }
        level.swap(next);
    }
    driver.DeleteAllListItems(&list, 0, kListTypeFiles);
    return names;
}

// Searches the wiped disk, takes the found partition of a row and scans
// it (after another page has listed the drives again, when asked): the
// results hold that volume's files once each, and no other's, under one node.
void ExpectFoundPartitionScansToItsFiles(CPartionModeWidget& page, const tagLostPartitionDisk& disk, int chosen,
                                         bool listedAgain = false)
{
    page.Initialize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.IsLoaded(); }, 20000));
    page.slotDiskItemSelectionClick(0, 0);
    page.slotScanDiskBtnClicked(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.IsSearching(); }, 60000));
    ASSERT_EQ(page.findChildren<QTableWidget*>()[1]->rowCount(), int(disk.files.size()));
    page.slotDriveItemSelectionClick(chosen, 0);
    page.Uninitialize(false);
    DriveChoice choice;
    choice.name = "lost";
    page.FillDriveChoice(choice);
    ASSERT_EQ(choice.row, chosen);
    CPartionModeWidget other(nullptr);
    if (listedAgain) {
        other.Initialize();
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.IsLoaded(); }, 20000));
    }

    auto* scan = new CDataScanWidget(nullptr);
    QSignalSpy code(scan, &CDataScanWidget::signalDataScanReturn);
    scan->Initialize(kModeLostPartition, choice, kAllTypes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !code.isEmpty(); }, 60000)) << "the scan of the chosen partition ends";
    EXPECT_EQ(code.first().at(0).toInt(), 5);
    QTreeItemModelEx* tree = scan->GetPathTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->invisibleRootItem()->rowCount(), 1) << "one node: the chosen volume";
    const QStringList names = ListedNames(*GetScanDrive(), *tree);
    for (size_t volume = 0; volume < disk.files.size(); ++volume) {
        for (const tagLostPartitionFile& file : disk.files[volume]) {
            SCOPED_TRACE(file.name);
            const int listed = names.count(QString::fromUtf8(file.name));
            const int wanted = int(volume) == chosen ? 1 : 0;
            EXPECT_EQ(listed, wanted) << names.join(", ").toStdString();
        }
    }
    scan->Uninitialize(true);
    delete scan;
    page.Uninitialize(true);
}

TEST_F(CPartionModeWidgetTest, TheFirstFoundPartitionScansToItsFilesAlone)
{
    CPartionModeWidget page(nullptr);
    ExpectFoundPartitionScansToItsFiles(page, s_disk, 0);
}

TEST_F(CPartionModeWidgetTest, TheSecondFoundPartitionScansToItsFiles)
{
    CPartionModeWidget page(nullptr);
    ExpectFoundPartitionScansToItsFiles(page, s_disk, 1);
}

// A listing since the search measured the disk again: the found partition is
// still the search's own.
TEST_F(CPartionModeWidgetTest, AFoundPartitionScansToItsFilesAfterTheDrivesWereListedAgain)
{
    CPartionModeWidget page(nullptr);
    ExpectFoundPartitionScansToItsFiles(page, s_disk, 1, true);
}

}  // namespace
