// The drive selection page over disk images: the mode page of each scene and
// recovery mode, Next with its questions, the reuse offer, a rescan page and
// the codes of the buttons and links. Each case offers its disks to a scan
// driver of its own.
#include "CDriveSelectWidget.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "CBaseModeWidget.h"
#include "CDataScanWidget.h"
#include "CFailingFuseFile.h"
#include "CFileSystemDialog.h"
#include "CGuideModeWidget.h"
#include "CIconTextButton.h"
#include "CMessageDialog.h"
#include "CSelectItemWidget.h"
#include "DriveChoice.h"
#include "EngineDriveCalls.h"
#include "EngineScanCalls.h"
#include "ModalDialog.h"
#include "ModePageDisks.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ScanRecordQuery.h"
#include "Screenshot.h"
#include "WorkflowVocabulary.h"

namespace {

// Every file type of the file-type page.
constexpr int kAllTypes = 2147483647;
// A code the guide page never sends.
constexpr int kUnknownGuidePageCode = 3;

// What the controller reads from the page after code 4.
CDriveSelectWidget::tagSelection SelectionOf(CDriveSelectWidget& page)
{
    CDriveSelectWidget::tagSelection selection;
    page.FillSelection(selection);
    return selection;
}

class CDriveSelectWidgetTest : public CModePageDisksTest {
protected:
    static void SetUpTestSuite()
    {
        CModePageDisksTest::SetUpTestSuite();
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }
    void SetUp() override
    {
        CModePageDisksTest::SetUp();
        Offer({s_disks.fixedDisk}, false);
    }
    void TearDown() override
    {
        for (const QString& path : m_records) QFile::remove(path);
        CModePageDisksTest::TearDown();
    }

    static bool Load(CDriveSelectWidget& page)
    {
        page.Initialize();
        return page.GetModePage() && QTest::qWaitFor([&] { return page.GetModePage()->IsLoaded(); }, 20000);
    }
    static QPushButton* StartButton(CDriveSelectWidget& page) { return page.findChild<QPushButton*>("commonBtn"); }
    static bool Shown(CDriveSelectWidget& page, const char* text)
    {
        for (QLabel* label : page.findChildren<QLabel*>())
            if (label->text().contains(QString::fromUtf8(text))) return label->isVisibleTo(&page);
        return false;
    }
    // A complete record of the drive, last read the given seconds ago.
    void WriteRecord(const QString& drive, qint64 readSecondsAgo)
    {
        const QString path = GetScanRecordPath() + ScanRecordKey(drive) + "-2026-03-01 at-10-20-30-c.tvr";
        QDir().mkpath(GetScanRecordPath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        const struct timespec times[2] = {{static_cast<time_t>(QDateTime::currentSecsSinceEpoch() - readSecondsAgo), 0},
                                          {0, UTIME_OMIT}};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        m_records << path;
    }
    // The user's press on the drive tile whose name holds `name` (any drive
    // tile when empty); the tile, or null when none is offered.
    static CSelectItemWidget* ChooseDrive(CDriveSelectWidget& page, const char* name = "")
    {
        for (CSelectItemWidget* tile : page.GetModePage()->GetTiles()) {
            if (tile->GetTileType() != CSelectItemWidget::kDriveTile || tile->GetItemIndex() < 0 ||
                !tile->GetName().contains(QString::fromUtf8(name)))
                continue;
            QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
            return tile;
        }
        return nullptr;
    }
    // Loads the page and chooses the bare volume, with a saved record of it
    // that fit tells the page is the drive's; drive is its name.
    void ChooseBareDriveWithRecord(CDriveSelectWidget& page, const RecordFit& fit, QString& drive)
    {
        ASSERT_TRUE(Load(page));
        ASSERT_NE(ChooseDrive(page, "Bare"), nullptr);
        drive = page.GetModePage()->GetSelectDriveName();
        page.SetRecordFit(fit);
        ASSERT_NO_FATAL_FAILURE(WriteRecord(drive, 3600));
    }
    static bool AnyTileChosen(CDriveSelectWidget& page)
    {
        const std::vector<CSelectItemWidget*>& tiles = page.GetModePage()->GetTiles();
        return page.GetModePage()->GetSelectedIndex() >= 0 ||
               std::any_of(tiles.begin(), tiles.end(), [](CSelectItemWidget* tile) { return tile->IsChecked(); });
    }
    static void ClickButton(QDialog* dialog, const char* text)
    {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QString::fromUtf8(text)) button->click();
    }

    QStringList m_records;
};

TEST_F(CDriveSelectWidgetTest, EachSceneAndModeHostsItsModePage)
{
    struct tagCase {
        int scene;
        int mode;
        const char* page;  // class of the mode page; null for none
        bool deepLink;
        bool wizardFace;
        const char* title;
    };
    const char* const kTitle = "选择原数据存储位置";
    const tagCase kCases[] = {
        {kSceneHome, kModeDeleted, "CQuickModeWidget", true, false, kTitle},
        {kSceneHome, kModeFormatted, "CFormatModeWidget", true, false, kTitle},
        {kSceneHome, kModeRemovable, "CExternalHardModeWidget", true, false, kTitle},
        {kSceneHome, kModeRecycleBin, "CQuickModeWidget", false, false, "选择数据放入回收站（删除）前的位置"},
        {kSceneHome, kModeLostPartition, "CPartionModeWidget", false, false, kTitle},
        {kSceneHome, kModeDeep, "CDeepModeWidget", false, false, kTitle},
        {kSceneHome, 9, nullptr, false, false, kTitle},
        {kSceneWizard, kModeLostPartition, "CPartionModeWidget", false, false, kTitle},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(std::to_string(c.scene) + " " + std::to_string(c.mode));
        CDriveSelectWidget page(nullptr, c.mode, c.scene, false, false, 0);
        page.Initialize();
        CBaseModeWidget* mode = page.GetModePage();
        ASSERT_EQ(mode != nullptr, c.page != nullptr);
        if (mode) {
            EXPECT_STREQ(mode->metaObject()->className(), c.page);
        }
        EXPECT_EQ(Shown(page, "深度恢复"), c.deepLink);
        EXPECT_EQ(Shown(page, "刷新后仍无法找到你的设备？试试"), c.deepLink);
        EXPECT_EQ(Shown(page, "如果您不想使用向导模式"), c.wizardFace);
        EXPECT_TRUE(Shown(page, c.title));
        EXPECT_TRUE(page.findChild<QPushButton*>("btBackHomePage")->isVisibleTo(&page));
        EXPECT_EQ(StartButton(page)->text(), QString::fromUtf8("开始扫描"));
        EXPECT_FALSE(page.findChild<QCheckBox*>("driveSelectCheckbox")->isVisibleTo(&page));
        if (mode && c.mode == kModeRecycleBin) {
            EXPECT_EQ(mode->GetTiles().size(), 1u) << "the recycle-bin page: desktop only";
        }
        if (mode && c.mode == kModeDeleted) {
            EXPECT_EQ(mode->GetTiles().size(), 3u) << "the deleted-files page: three areas";
        }
        page.Uninitialize(true);
    }
}

// Another page's refresh offers no drive while it runs: a scan started then
// waits for it, the page busy, and reads the chosen partition.
TEST_F(CDriveSelectWidgetTest, AScanStartedDuringARefreshWaitsForItAndReadsThePartition)
{
    CDriveSelectWidget page(nullptr, kModeDeleted, kSceneHome, false, false, 0);
    ASSERT_TRUE(Load(page));
    DriveChoice choice;
    choice.partitions = page.GetModePage()->GetListModel();
    choice.row = 0;
    choice.name = "F:";
    CListingGate gate;
    CDriveSelectWidget other(nullptr, kModeDeep, kSceneHome, false, false, 0);
    other.Initialize();
    ASSERT_TRUE(QTest::qWaitFor([] { return CListingGate::Waiting(); }, 10000)) << "no refresh got under way";
    CDataScanWidget scan(nullptr);
    QSignalSpy code(&scan, &CDataScanWidget::signalDataScanReturn);
    scan.Initialize(kModeDeleted, choice, kAllTypes);
    EXPECT_TRUE(scan.IsScanning()) << "the page is busy while it waits";
    QTimer::singleShot(300, [&gate] { gate.Open(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !code.isEmpty(); }, 60000));
    EXPECT_EQ(code.first().at(0).toInt(), kDataScanResults);
    ASSERT_NE(scan.GetPathTree(), nullptr);
    EXPECT_EQ(scan.GetPathTree()->invisibleRootItem()->rowCount(), 1) << "the partition was not read";
    scan.Uninitialize(true);
    other.Uninitialize(true);
    page.Uninitialize(true);
}

// The scan driver itself waits for a refresh under way before it takes the
// chosen drive: a start that did not wait for the listing first still finds
// the drive, rather than counting it gone.
TEST_F(CDriveSelectWidgetTest, TheScanDriverTakesADriveOnlyOnceARefreshUnderWayHasEnded)
{
    CDriveSelectWidget page(nullptr, kModeDeleted, kSceneHome, false, false, 0);
    ASSERT_TRUE(Load(page));
    QListModelCommon* rows = page.GetModePage()->GetListModel();
    ASSERT_GT(rows->GetItemCount(), 0);
    CListingGate gate;
    CDriveSelectWidget other(nullptr, kModeDeep, kSceneHome, false, false, 0);
    other.Initialize();
    ASSERT_TRUE(QTest::qWaitFor([] { return CListingGate::Waiting(); }, 10000)) << "no refresh got under way";
    ASSERT_TRUE(EngineLink::DriveListingPending());
    // The driver's wait holds this thread: the gate opens from another.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        gate.Open();
    });
    rows->SetSelectedItem(0);
    EXPECT_TRUE(EngineLink::SelectScanDrive(kScanQuick, rows, nullptr)) << "the drive counted as gone";
    opener.join();
    other.Uninitialize(true);
    page.Uninitialize(true);
}

// Disks come and go between the listing and the start: the scan reads the
// drive the user chose, found by what it is, or says it is gone; never
// another drive that took its place in the list.
TEST_F(CDriveSelectWidgetTest, AScanReadsTheChosenDriveWhateverCameOrWentSinceTheListing)
{
    struct tagCase {
        const char* why;
        std::vector<std::string> listed;
        std::vector<std::string> atStart;
        bool gone;
    };
    const tagCase kCases[] = {
        {"a disk listed beside it went", {s_disks.fixedDisk, s_disks.bareVolume}, {s_disks.bareVolume}, false},
        {"disks came", {s_disks.bareVolume}, {s_disks.fixedDisk, s_disks.stick, s_disks.bareVolume}, false},
        {"the chosen disk went", {s_disks.fixedDisk, s_disks.bareVolume}, {s_disks.fixedDisk}, true},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // The pages of the round before went at its end, after its driver:
        // one made a new driver over the disks offered then.
        EndScanDriver();
        Offer(c.listed, false);
        CDriveSelectWidget page(nullptr, kModeDeleted, kSceneHome, false, false, 0);
        ASSERT_TRUE(Load(page));
        DriveChoice choice;
        choice.partitions = page.GetModePage()->GetListModel();
        choice.name = "F:";
        for (int row = 0; row < choice.partitions->GetItemCount(); ++row) {
            const QModelIndex index = choice.partitions->index(row);
            if (choice.partitions->data(index, QListModelCommon::kRoleName).toString().contains("Bare"))
                choice.row = row;
        }
        ASSERT_GE(choice.row, 0) << "the volume is not listed";
        // Another page lists the drives as they are now.
        Offer(c.atStart, false);
        CDriveSelectWidget other(nullptr, kModeDeep, kSceneHome, false, false, 0);
        ASSERT_TRUE(Load(other));
        CDataScanWidget scan(nullptr);
        QSignalSpy code(&scan, &CDataScanWidget::signalDataScanReturn);
        scan.Initialize(kModeDeleted, choice, kAllTypes);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !code.isEmpty(); }, 60000));
        if (c.gone) {
            EXPECT_EQ(code.first().at(0).toInt(), kDataScanDriveGone);
        } else {
            EXPECT_EQ(code.first().at(0).toInt(), kDataScanResults);
            QTreeItemModelEx* tree = scan.GetPathTree();
            ASSERT_TRUE(tree && tree->invisibleRootItem()->rowCount() == 1) << "nothing was read";
            EXPECT_TRUE(tree->invisibleRootItem()->child(0)->text().contains("Bare"))
                << "another drive was read: " << tree->invisibleRootItem()->child(0)->text().toStdString();
        }
        scan.Uninitialize(true);
        other.Uninitialize(true);
        page.Uninitialize(true);
    }
}

TEST_F(CDriveSelectWidgetTest, TheWizardSceneWearsItsWizardFace)
{
    CDriveSelectWidget page(nullptr, kModeDeleted, kSceneWizard, false, false, 0);
    page.Initialize();
    EXPECT_EQ(StartButton(page)->text(), QString::fromUtf8("下一步"));
    EXPECT_TRUE(Shown(page, "如果您不想使用向导模式"));
    EXPECT_FALSE(page.findChild<QPushButton*>("btBackHomePage")->isVisibleTo(&page));
    page.slotUpdateNextButtonText(true);
    EXPECT_EQ(StartButton(page)->text(), QString::fromUtf8("开始扫描")) << "a quick tile starts the scan";
    page.slotUpdateNextButtonText(false);
    EXPECT_EQ(StartButton(page)->text(), QString::fromUtf8("下一步"));

    CDriveSelectWidget home(nullptr, kModeDeleted, kSceneHome, false, false, 0);
    home.slotUpdateNextButtonText(false);
    EXPECT_EQ(StartButton(home)->text(), QString::fromUtf8("开始扫描")) << "the home scene keeps its text";
}

TEST_F(CDriveSelectWidgetTest, TheWizardSceneHostsTheGuidePage)
{
    const CHomeOnSecondPartition home(*s_folder, s_disks.fixedDisk);
    CDriveSelectWidget page(nullptr, kModeDeleted, kSceneWizard, false, false, 0);
    QSignalSpy guideCodes(&page, &CDriveSelectWidget::signalGuidModeReturn);
    ASSERT_TRUE(Load(page));
    auto* guide = qobject_cast<CGuideModeWidget*>(page.GetModePage());
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->height(), 460);

    // The desktop tile is quick: the button offers the scan, Next starts it.
    QTest::mousePress(guide->GetTiles()[0], Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(StartButton(page)->text(), QString::fromUtf8("开始扫描"));
    ASSERT_TRUE(StartButton(page)->isEnabled());
    page.slotNextBtnClicked(false);
    ASSERT_EQ(guideCodes.size(), 1);
    EXPECT_EQ(guideCodes.last().at(0).toInt(), kGuideModeStart);

    // The guide page's own codes: the phone button gives phone, others lost partition.
    emit guide->signalGuidePageReturn(kGuidePagePhone);
    EXPECT_EQ(guideCodes.last().at(0).toInt(), kGuideModePhone);
    emit guide->signalGuidePageReturn(kGuidePageLostPartition);
    EXPECT_EQ(guideCodes.last().at(0).toInt(), kGuideModeLostPartition);
}

TEST_F(CDriveSelectWidgetTest, FormattedNextAsksTheFormerFileSystem)
{
    CDriveSelectWidget page(nullptr, kModeFormatted, kSceneHome, false, false, 0);
    QSignalSpy codes(&page, &CDriveSelectWidget::signalDriveSelectReturn);
    ASSERT_TRUE(Load(page));
    ASSERT_NE(ChooseDrive(page), nullptr);
    ASSERT_TRUE(StartButton(page)->isEnabled());

    OnModalDialog([](QDialog* shown) { static_cast<CFileSystemDialog*>(shown)->slotCloseBtnClicked(false); });
    page.slotNextBtnClicked(false);
    EXPECT_TRUE(codes.isEmpty()) << "the dialog closed: nothing happens";

    OnModalDialog([](QDialog* shown) {
        for (QRadioButton* button : shown->findChildren<QRadioButton*>())
            if (button->text() == "exFAT") button->setChecked(true);
        shown->findChild<QPushButton*>("commonBtn")->click();
    });
    page.slotNextBtnClicked(false);
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes.first().at(0).toInt(), kDriveSelectStart);
    const CDriveSelectWidget::tagSelection info = SelectionOf(page);
    EXPECT_EQ(info.drive.fileSystem, 253);
    EXPECT_EQ(info.mode, kModeFormatted);
    EXPECT_FALSE(info.rescan);
    EXPECT_FALSE(info.useRecord);
    EXPECT_GE(info.drive.row, 0);
    EXPECT_NE(info.drive.partitions, nullptr);
    page.Uninitialize(true);
}

TEST_F(CDriveSelectWidgetTest, ARescanStartsByItselfOnlyOnTheDriveItRemembers)
{
    tagSCAN_DISK_INFORMATION remembered{};
    {
        CDriveSelectWidget first(nullptr, kModeDeep, kSceneHome, false, false, 0);
        ASSERT_TRUE(Load(first));
        CBaseModeWidget* mode = first.GetModePage();
        int row = 0;
        while (row < mode->GetListModel()->GetItemCount() && first.GetScanDiskInfo(remembered, row) != 0) ++row;
        ASSERT_LT(row, mode->GetListModel()->GetItemCount()) << "no partition to remember";
        first.Uninitialize(true);
    }
    CDriveSelectWidget page(nullptr, kModeDeep, kSceneHome, false, true, 0);
    QSignalSpy codes(&page, &CDriveSelectWidget::signalDriveSelectReturn);
    page.SetResetDriveInfo(remembered, 0, true, true);
    page.Initialize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !codes.isEmpty(); }, 20000));
    EXPECT_EQ(codes.first().at(0).toInt(), kDriveSelectStart);
    const CDriveSelectWidget::tagSelection info = SelectionOf(page);
    EXPECT_TRUE(info.rescan);
    EXPECT_EQ(info.mode, kModeWholeDiskRescan) << "a whole-disk rescan";
    EXPECT_GE(info.drive.row, 0);
    page.Uninitialize(true);

    // A drive no longer listed: the page, which nobody sees during a rescan,
    // says the drive is gone instead of waiting for a choice.
    tagSCAN_DISK_INFORMATION gone = remembered;
    gone.diskSize += 512;
    std::strncpy(gone.identifier, "gone", sizeof(gone.identifier));
    CDriveSelectWidget other(nullptr, kModeDeep, kSceneHome, false, true, 0);
    QSignalSpy otherCodes(&other, &CDriveSelectWidget::signalDriveSelectReturn);
    other.SetResetDriveInfo(gone, 0, true, false);
    ASSERT_TRUE(Load(other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !otherCodes.isEmpty(); }, 5000));
    EXPECT_EQ(otherCodes.first().at(0).toInt(), kDriveSelectRescanGone);
    EXPECT_EQ(otherCodes.size(), 1);
    other.Uninitialize(true);
}

TEST_F(CDriveSelectWidgetTest, DeepNextOffersASavedRecordOfTheDrive)
{
    CDriveSelectWidget page(nullptr, kModeDeep, kSceneHome, false, false, 0);
    QSignalSpy codes(&page, &CDriveSelectWidget::signalDriveSelectReturn);
    ASSERT_TRUE(Load(page));
    ASSERT_NE(ChooseDrive(page), nullptr);
    const QString drive = page.GetModePage()->GetSelectDriveName();
    ASSERT_FALSE(drive.isEmpty());

    // The records here were written by hand: each is taken for one of the drive's disk.
    page.SetRecordFit([](const QString&) { return eRecordFit::Same; });
    // Read two days ago: not offered, the scan starts at once.
    WriteRecord(drive, 2 * 24 * 3600);
    page.slotNextBtnClicked(false);
    ASSERT_EQ(codes.size(), 1);
    const CDriveSelectWidget::tagSelection info = SelectionOf(page);
    EXPECT_FALSE(info.useRecord);
    EXPECT_EQ(info.mode, kModeDeep);

    WriteRecord(drive, 3600);
    struct tagCase {
        const char* button;  // null: the title bar's close button
        int codes;
        bool useRecord;
        bool recordPath;
    };
    const tagCase kCases[] = {
        {"重新扫描", 2, false, false},
        {nullptr, 2, false, false},  // nothing changes
        {"确认复用", 3, true, true},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.button ? c.button : "closed");
        bool asked = false;
        OnModalDialog([&](QDialog* shown) {
            asked = true;
            EXPECT_EQ(ButtonsInOrder(shown),
                      (QStringList{QString::fromUtf8("重新扫描"), QString::fromUtf8("确认复用")}));
            if (c.button)
                ClickButton(shown, c.button);
            else
                static_cast<CMessageDialog*>(shown)->slotCloseBtnClicked(false);
        });
        page.slotNextBtnClicked(false);
        EXPECT_TRUE(asked);
        EXPECT_EQ(codes.size(), c.codes);
        const CDriveSelectWidget::tagSelection info = SelectionOf(page);
        EXPECT_EQ(info.useRecord, c.useRecord);
        EXPECT_EQ(info.recordPath, c.recordPath ? m_records.last() : QString());
    }
    page.Uninitialize(true);
}

// The loose arguments the controller's calls are fixed to hand out the
// selection in their order and leave what no page fills as they came.
TEST_F(CDriveSelectWidgetTest, TheLooseArgumentsCarryTheSelection)
{
    CDriveSelectWidget page(nullptr, kModeDeep, kSceneHome, false, false, 0);
    ASSERT_TRUE(Load(page));
    ASSERT_NE(ChooseDrive(page), nullptr);
    const QString drive = page.GetModePage()->GetSelectDriveName();
    ASSERT_FALSE(drive.isEmpty());
    page.SetRecordFit([](const QString&) { return eRecordFit::Same; });
    WriteRecord(drive, 3600);
    OnModalDialog([](QDialog* shown) { ClickButton(shown, "确认复用"); });
    page.slotNextBtnClicked(false);

    QListModelCommon passedDisks(nullptr);
    const DriveChoice passed{&passedDisks, nullptr, -5, 7, "passed"};
    CDriveSelectWidget::tagSelection expected{passed, kModeNone, true, false, "passed"};
    page.FillSelection(expected);
    DriveChoice handed = passed;
    bool rescan = true;
    int mode = kModeNone;
    bool useRecord = false;
    QString recordPath = "passed";
    page.GetSelectDriveInfo(handed.disks, handed.partitions, handed.row, handed.fileSystem, rescan, mode, handed.name,
                            useRecord, recordPath, true);
    EXPECT_EQ(handed.disks, &passedDisks) << "no page of this mode names disks";
    EXPECT_EQ(handed.fileSystem, 7) << "nor a file system";
    EXPECT_EQ(handed.partitions, expected.drive.partitions);
    EXPECT_NE(handed.partitions, nullptr);
    EXPECT_EQ(handed.row, expected.drive.row);
    EXPECT_GE(handed.row, 0);
    EXPECT_EQ(handed.name, drive);
    EXPECT_EQ(rescan, expected.rescan);
    EXPECT_FALSE(rescan);
    EXPECT_EQ(mode, kModeDeep);
    EXPECT_TRUE(useRecord);
    EXPECT_EQ(recordPath, m_records.last());

    // The hosted mode page's own loose form, as its choice.
    CBaseModeWidget* modePage = page.GetModePage();
    DriveChoice choice = passed;
    modePage->FillDriveChoice(choice);
    DriveChoice loose = passed;
    modePage->GetSelectDriveInfo(loose.disks, loose.partitions, loose.row, loose.fileSystem, loose.name, false);
    EXPECT_EQ(loose.disks, choice.disks);
    EXPECT_EQ(loose.partitions, choice.partitions);
    EXPECT_EQ(loose.row, choice.row);
    EXPECT_EQ(loose.fileSystem, choice.fileSystem);
    EXPECT_EQ(loose.name, choice.name);
    page.Uninitialize(true);
}

TEST_F(CDriveSelectWidgetTest, ADoubleClickStartsOnlyWhileStartIsEnabled)
{
    CDriveSelectWidget page(nullptr, kModeDeleted, kSceneHome, false, false, 0);
    QSignalSpy codes(&page, &CDriveSelectWidget::signalDriveSelectReturn);
    page.Initialize();
    ASSERT_TRUE(page.GetModePage()->IsListing());
    page.slotDbClickSelectItem();
    EXPECT_TRUE(codes.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.GetModePage()->IsLoaded(); }, 20000));
    EXPECT_FALSE(StartButton(page)->isEnabled()) << "no drive was chosen yet";
    page.slotDbClickSelectItem();
    EXPECT_TRUE(codes.isEmpty());
    ASSERT_NE(ChooseDrive(page), nullptr);
    ASSERT_TRUE(StartButton(page)->isEnabled());
    page.slotDbClickSelectItem();
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes.first().at(0).toInt(), kDriveSelectStart);
    page.Uninitialize(true);
}

// While the drives are listed again (刷新, or back on the page) no drive
// tile is shown: start cannot be pressed, so nothing starts on a drive the
// user does not see. Once listed, the user's drive is shown chosen again and
// start starts that drive.
TEST_F(CDriveSelectWidgetTest, StartWaitsDisabledWhileTheDrivesAreListedAndThenStartsTheUsersDrive)
{
    CBaseModeWidget::ForgetLastChoice();
    CDriveSelectWidget page(nullptr, kModeDeleted, kSceneHome, false, false, 0);
    page.show();
    ASSERT_TRUE(Load(page));
    const auto driveOf = [&page](int row) {
        return EngineLink::DriveNodeOfRow(page.GetModePage()->GetListModel(), row).toStdString();
    };
    // The user's drive: the last tile.
    CSelectItemWidget* tile = page.GetModePage()->GetTiles().back();
    ASSERT_GE(tile->GetItemIndex(), 0);
    const std::string chosen = driveOf(tile->GetItemIndex());
    QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QSignalSpy codes(&page, &CDriveSelectWidget::signalDriveSelectReturn);
    {
        CListingGate gate;
        page.slotRefreshBtnClicked(false);
        ASSERT_TRUE(QTest::qWaitFor([] { return CListingGate::Waiting(); }, 10000)) << "no refresh got under way";
        EXPECT_FALSE(AnyTileChosen(page)) << "a tile the listing took away is still chosen";
        EXPECT_FALSE(StartButton(page)->isEnabled()) << "start can be pressed with no drive shown";
        QTest::mouseClick(StartButton(page), Qt::LeftButton);
        page.slotDbClickSelectItem();
        EXPECT_NE(page.cursor().shape(), Qt::BusyCursor) << "a start was held for a drive not shown";
        GrabScreenshot(&page, "drive-page-start-waits-for-the-listing");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.GetModePage()->IsLoaded(); }, 20000)) << "the listing never ended";
    QCoreApplication::sendPostedEvents();  // a start queued for the listing's end is delivered now
    EXPECT_TRUE(codes.isEmpty()) << "a drive was started that the user did not see";
    ASSERT_TRUE(AnyTileChosen(page)) << "the user's drive is not chosen again";
    EXPECT_EQ(driveOf(SelectionOf(page).drive.row), chosen);
    ASSERT_TRUE(StartButton(page)->isEnabled());
    QTest::mouseClick(StartButton(page), Qt::LeftButton);
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes.first().at(0).toInt(), kDriveSelectStart);
    EXPECT_EQ(driveOf(SelectionOf(page).drive.row), chosen);
    EXPECT_EQ(StartButton(page)->text(), QString::fromUtf8("开始扫描"));
    page.Uninitialize(true);
    CBaseModeWidget::ForgetLastChoice();
}

// While it lives, another image alike stands at the image's path (a copy:
// another file, another medium); the image itself is kept aside.
class CImageReplaced {
public:
    explicit CImageReplaced(std::string path) : m_path(std::move(path)), m_kept(m_path + ".kept")
    {
        m_replaced = std::rename(m_path.c_str(), m_kept.c_str()) == 0 && std::filesystem::copy_file(m_kept, m_path);
    }
    ~CImageReplaced() { std::rename(m_kept.c_str(), m_path.c_str()); }
    CImageReplaced(const CImageReplaced&) = delete;
    CImageReplaced& operator=(const CImageReplaced&) = delete;
    bool Replaced() const { return m_replaced; }

private:
    std::string m_path;
    std::string m_kept;
    bool m_replaced = false;
};

// No drive is chosen for the user: the page opens with none chosen, start
// cannot be pressed while the drives are listed again, and a listing that no
// longer holds the user's drive chooses none, neither the tile now first nor
// another image at its path; the page then waits for a choice.
TEST_F(CDriveSelectWidgetTest, AListingWithoutTheUsersDriveChoosesNothing)
{
    struct tagCase {
        const char* why;
        bool replaced;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"the chosen image left the listing", false},
        {"another image was put at the chosen image's path", true},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EndScanDriver();
        CBaseModeWidget::ForgetLastChoice();
        Offer({s_disks.fixedDisk, s_disks.bareVolume}, false);
        CDriveSelectWidget page(nullptr, kModeDeleted, kSceneHome, false, false, 0);
        page.show();
        ASSERT_TRUE(Load(page));
        EXPECT_FALSE(AnyTileChosen(page)) << "a drive was chosen for the user";
        EXPECT_FALSE(StartButton(page)->isEnabled());
        ASSERT_NE(ChooseDrive(page, "Bare"), nullptr);
        QSignalSpy codes(&page, &CDriveSelectWidget::signalDriveSelectReturn);
        // The listing after the change: the image gone from it, or another at its path.
        std::unique_ptr<CImageReplaced> replaced;
        if (c.replaced) {
            replaced = std::make_unique<CImageReplaced>(s_disks.bareVolume);
            ASSERT_TRUE(replaced->Replaced());
            Offer({s_disks.fixedDisk, s_disks.bareVolume}, false);
        } else {
            Offer({s_disks.fixedDisk}, false);
        }
        {
            CListingGate gate;
            page.slotRefreshBtnClicked(false);
            ASSERT_TRUE(QTest::qWaitFor([] { return CListingGate::Waiting(); }, 10000)) << "no refresh got under way";
            EXPECT_FALSE(StartButton(page)->isEnabled()) << "start can be pressed with no drive shown";
            QTest::mouseClick(StartButton(page), Qt::LeftButton);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.GetModePage()->IsLoaded(); }, 20000))
            << "the listing never ended";
        QCoreApplication::sendPostedEvents();  // a start queued for the listing's end is delivered now
        EXPECT_TRUE(codes.isEmpty()) << "a drive the user did not choose was started";
        EXPECT_FALSE(AnyTileChosen(page)) << "a drive was chosen for the user";
        EXPECT_FALSE(StartButton(page)->isEnabled()) << "start does not wait for a choice";
        page.Uninitialize(true);
    }
}

// A saved record is offered only while the chosen drive holds the medium it
// was listed with. Another image at its path is a drive that is gone: the
// page says so and waits for a choice, and the record, sound as it is, is
// neither loaded nor blamed.
TEST_F(CDriveSelectWidgetTest, NoRecordIsOfferedForAnotherMediumAtTheChosenDrive)
{
    Offer({s_disks.fixedDisk, s_disks.bareVolume}, false);
    CDriveSelectWidget page(nullptr, kModeDeep, kSceneHome, false, false, 0);
    QSignalSpy codes(&page, &CDriveSelectWidget::signalDriveSelectReturn);
    const RecordFit ofTheDrive = [](const QString&) { return eRecordFit::Same; };
    QString drive;
    ASSERT_NO_FATAL_FAILURE(ChooseBareDriveWithRecord(page, ofTheDrive, drive));
    const CImageReplaced replaced(s_disks.bareVolume);
    ASSERT_TRUE(replaced.Replaced());
    // Listings from now on read the image now at the path.
    Offer({s_disks.fixedDisk, s_disks.bareVolume}, false);
    QString said;
    OnModalDialog([&said](QDialog* shown) {
        for (QLabel* label : shown->findChildren<QLabel*>()) said += label->text();
        shown->done(CMessageDialog::ResultOk);
    });
    page.slotNextBtnClicked(false);
    EXPECT_TRUE(said.contains(QString::fromUtf8("要扫描的驱动器已不可用"))) << said.toStdString();
    EXPECT_TRUE(codes.isEmpty()) << "a start was made";
    EXPECT_FALSE(SelectionOf(page).useRecord);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.GetModePage()->IsLoaded(); }, 20000));
    EXPECT_FALSE(AnyTileChosen(page)) << "a drive was chosen for the user";
    EXPECT_TRUE(QFile::exists(m_records.last()));
    QString offered;
    bool unnamed = false;
    EXPECT_TRUE(QueryScanResult(drive, ofTheDrive, offered, unnamed)) << "the record was blamed";
    page.Uninitialize(true);
}

// A chosen drive with a saved record whose image stops answering before the
// start: the look at it does not come back, so the page tells it stopped
// answering (never removed) and waits for a choice, the record neither
// loaded nor blamed. Once it answers and the drives are listed again, the
// next start offers the record at the first try.
TEST_F(CDriveSelectWidgetTest, AChosenDriveThatStopsAnsweringIsToldSilentAndOfferedAgainOnceItAnswers)
{
    CFailingFuseFile file(s_disks.bareVolume);
    if (file.Path().empty()) GTEST_SKIP() << file.Why();
    Offer({s_disks.fixedDisk, file.Path()}, false);
    CDriveSelectWidget page(nullptr, kModeDeep, kSceneHome, false, false, 0);
    QSignalSpy codes(&page, &CDriveSelectWidget::signalDriveSelectReturn);
    const RecordFit ofTheDrive = [](const QString&) { return eRecordFit::Same; };
    QString drive;
    ASSERT_NO_FATAL_FAILURE(ChooseBareDriveWithRecord(page, ofTheDrive, drive));
    QString said;
    const auto listen = [&said](QDialog* shown) {
        said.clear();
        for (QLabel* label : shown->findChildren<QLabel*>()) said += label->text();
        shown->done(CMessageDialog::ResultCancel);
    };
    file.StopAt(1, 0);
    OnModalDialog(listen, 15000);
    page.slotNextBtnClicked(false);
    const bool stopped = file.Stopped();
    file.AnswerAgain();
    EXPECT_TRUE(stopped) << "the start never looked at the disk";
    EXPECT_TRUE(said.contains(QString::fromUtf8("要扫描的驱动器已停止响应"))) << said.toStdString();
    EXPECT_TRUE(codes.isEmpty()) << "a start was made";
    EXPECT_FALSE(SelectionOf(page).useRecord);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.GetModePage()->IsLoaded(); }, 20000));
    EXPECT_FALSE(AnyTileChosen(page)) << "a drive was chosen for the user";

    // The user lists the drives again once it answers, and starts again.
    page.slotRefreshBtnClicked(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.GetModePage()->IsLoaded(); }, 20000));
    ASSERT_NE(ChooseDrive(page, "Bare"), nullptr);
    page.SetRecordFit(ofTheDrive);
    said.clear();
    OnModalDialog(listen, 15000);
    page.slotNextBtnClicked(false);
    EXPECT_FALSE(said.isEmpty()) << "the saved record was not offered";
    EXPECT_FALSE(said.contains(QString::fromUtf8("要扫描的驱动器"))) << said.toStdString();
    ASSERT_EQ(codes.count(), 1) << "the start was refused again";
    EXPECT_EQ(codes.first().first().toInt(), kDriveSelectStart);
    page.Uninitialize(true);
}

TEST_F(CDriveSelectWidgetTest, ButtonsAndLinksReportTheirCodes)
{
    enum class eSignal { Drive, Guide, Partion };
    struct tagCase {
        const char* why;
        int scene;
        int mode;
        bool fileTypeFlag;
        void (CDriveSelectWidget::*act)(bool);
        eSignal signal;
        int code;
    };
    const tagCase kCases[] = {
        {"back to home", kSceneHome, kModeDeleted, false, &CDriveSelectWidget::slotReturnBtnClicked, eSignal::Drive,
         kDriveSelectHome},
        {"back to the file types", kSceneHome, kModeDeleted, true, &CDriveSelectWidget::slotReturnBtnClicked,
         eSignal::Drive, kDriveSelectBackToFileType},
        {"home", kSceneHome, kModeDeleted, true, &CDriveSelectWidget::slotHomeBtnClicked, eSignal::Drive,
         kDriveSelectHome},
        {"wizard back", kSceneWizard, kModeLostPartition, false, &CDriveSelectWidget::slotReturnBtnClicked,
         eSignal::Partion, kPartitionModeBack},
        {"wizard home", kSceneWizard, kModeLostPartition, false, &CDriveSelectWidget::slotHomeBtnClicked,
         eSignal::Partion, kPartitionModeBack},
        {"wizard partition scan", kSceneWizard, kModeLostPartition, false, &CDriveSelectWidget::slotNextBtnClicked,
         eSignal::Partion, kPartitionModeStart},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CDriveSelectWidget page(nullptr, c.mode, c.scene, c.fileTypeFlag, false, 0);
        QSignalSpy drive(&page, &CDriveSelectWidget::signalDriveSelectReturn);
        QSignalSpy guide(&page, &CDriveSelectWidget::signalGuidModeReturn);
        QSignalSpy partion(&page, &CDriveSelectWidget::signalPartionModeReturn);
        page.Initialize();
        (page.*c.act)(false);
        QSignalSpy& spy = c.signal == eSignal::Drive ? drive : c.signal == eSignal::Guide ? guide : partion;
        ASSERT_EQ(spy.size(), 1);
        EXPECT_EQ(spy.first().at(0).toInt(), c.code);
        EXPECT_EQ(drive.size() + guide.size() + partion.size(), 1);
        page.Uninitialize(true);
    }

    CDriveSelectWidget page(nullptr, kModeDeleted, kSceneHome, false, false, 0);
    QSignalSpy drive(&page, &CDriveSelectWidget::signalDriveSelectReturn);
    QSignalSpy guide(&page, &CDriveSelectWidget::signalGuidModeReturn);
    page.slotGotoDeepRecovery(QString());
    page.slotTurnToScene(QString());
    page.slotGuidePageReturn(kGuidePagePhone);
    page.slotGuidePageReturn(kUnknownGuidePageCode);
    ASSERT_EQ(drive.size(), 1);
    EXPECT_EQ(drive.first().at(0).toInt(), kDriveSelectDeepRecovery);
    ASSERT_EQ(guide.size(), 3);
    EXPECT_EQ(guide.at(0).at(0).toInt(), kGuideModeHomeScene);
    EXPECT_EQ(guide.at(1).at(0).toInt(), kGuideModePhone);
    EXPECT_EQ(guide.at(2).at(0).toInt(), kGuideModeLostPartition);
    EXPECT_EQ(CDriveSelectWidget::DriveOfflineCallBack(), 2u) << "retry, without asking";
}

TEST_F(CDriveSelectWidgetTest, ALostPartitionRefreshWithoutDisksEnablesTheRefreshAgain)
{
    OfferDisks(*s_folder, {}, std::string());
    CDriveSelectWidget page(nullptr, 4, kSceneHome, false, false, 0);
    ASSERT_TRUE(Load(page));
    for (CIconTextButton* button : page.findChildren<CIconTextButton*>())
        EXPECT_TRUE(button->isEnabled()) << "the refresh can be asked for again";
    EXPECT_FALSE(StartButton(page)->isEnabled());
    page.Uninitialize(true);
}

}  // namespace
