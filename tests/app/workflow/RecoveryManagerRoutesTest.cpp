// Where each page code of the workflow page controller leads and which
// pages live on: the scene switch, the scans started from the drive page,
// the wizard and the results page, and the way back.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QSignalSpy>

#include <optional>
#include <string>
#include <vector>

#include "CAppServerGlobalSetting.h"
#include "CPartionModeWidget.h"
#include "DiskImageTools.h"
#include "EngineDriveCalls.h"
#include "ImageDiskScan.h"
#include "ModePageDisks.h"
#include "RecordingOpener.h"
#include "RecoveryManagerBed.h"
#include "RecoveryManagerProbe.h"
#include "ScanPageImages.h"
#include "WorkflowVocabulary.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

using Probe = CRecoveryManagerWidgetProbe;

using Slot = void (CRecoveryManagerWidget::*)(int);

// What became of a page across one step.
enum eLife { kNone, kKept, kGone, kNew };

// Maps an eLife to a printable name, so a failed EXPECT_STREQ in the route table shows "kept" or
// "gone" rather than a bare integer. The index follows the enum's order, so life must be one of
// the four values.
const char* LifeName(eLife life)
{
    static const char* const kNames[] = {"none", "kept", "gone", "new"};
    return kNames[life];
}

// Classifies one page slot across a step. beforeRaw is the address captured before the step, and
// before is the same page held by a QPointer, which turns null once that widget is deleted.
eLife LifeOf(const QPointer<QWidget>& before, QWidget* beforeRaw, QWidget* after)
{
    // No page before the step: a page now in the slot is kNew, an empty slot is kNone.
    if (!beforeRaw) return after ? kNew : kNone;
    if (!after) return kGone;
    // Equal addresses alone are not enough: a new page could be allocated at a deleted page's
    // address. Only a live QPointer makes it kKept, so same address with a nulled QPointer counts
    // as kNew.
    return after == beforeRaw && !before.isNull() ? kKept : kNew;
}

// For each value of the setting's scene flag, a fresh controller must open on that scene's first
// page with no recovery mode. After the setting is uninitialized, the flag must be found in the
// state file under RecoveryTheme/Scene_mode.
TEST_F(CRecoveryManagerWidgetTest, TheSceneSwitchChoosesTheFirstPageAndIsWrittenBack)
{
    struct tagCase {
        bool homeScene;
        Probe::ePage first;
        int scene;
    };
    const tagCase kCases[] = {{true, Probe::kHome, kSceneHome}, {false, Probe::kDrive, kSceneWizard}};
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.homeScene ? "home scene" : "wizard scene");
        CAppServerGlobalSetting::Initialize();
        CAppServerGlobalSetting* setting = CAppServerGlobalSetting::GetInstance();
        // The flag is set only after the setting's network query reports complete, waiting at most
        // 20 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return setting->NetwrokQueryIsComplete(); }, 20000));
        setting->m_bSceneMode = c.homeScene;
        {
            // The controller lives in its own scope, so it is destroyed before the setting is
            // uninitialized and the state file is read.
            CRecoveryManagerWidget manager(nullptr);
            EXPECT_EQ(Probe::Current(manager), c.first);
            EXPECT_EQ(Probe::Scene(manager), c.scene);
            EXPECT_EQ(Probe::RecoveryMode(manager), kModeNone);
        }
        CAppServerGlobalSetting::Uninitialize();
        // The state file is read back as INI and then removed, so the next case starts without it.
        QSettings file(QString::fromStdString(CAppServerGlobalSetting::DefaultStateFilePath()), QSettings::IniFormat);
        EXPECT_EQ(file.value("RecoveryTheme/Scene_mode").toBool(), c.homeScene);
        QFile::remove(file.fileName());
    }
}

// One row per route that needs no scan: the steps that lead to the page,
// the code, and the page in view and the fate of every page afterwards.
TEST_F(CRecoveryManagerWidgetTest, RoutesWithoutAScan)
{
    using P = CRecoveryManagerWidget;
    // One call into the controller: a slot taking an int code, and the code passed to it.
    struct tagStep {
        Slot slot;
        int code;
    };
    // before holds the steps replayed to reach the starting page, step is the call under test, and
    // current and scene are what must hold afterwards.
    struct tagCase {
        const char* why;
        std::vector<tagStep> before;
        tagStep step;
        Probe::ePage current;
        std::vector<std::pair<Probe::ePage, eLife>> lives;  // pages not named: unchanged or absent
        int scene;
    };
    // Steps used in several rows are named once. Because the same step object is reused, every row
    // that uses kTile or kWizard replays exactly the same call.
    const tagStep kTile{&P::slotModeSelectReturn, kModeSelectTile};
    const tagStep kNext{&P::slotFileTypeSelectReturn, kFileTypeSelectNext};
    const tagStep kWizard{&P::slotModeSelectReturn, kModeSelectWizard};
    const tagStep kGuideKind{&P::slotGuideModeReturn, kGuideModeScanKind};
    const tagStep kGuideLost{&P::slotGuideModeReturn, kGuideModeLostPartition};
    // clang-format off
    const tagCase kCases[] = {
        {"home: phone entry", {}, {&P::slotModeSelectReturn, kModeSelectPhone}, Probe::kRecommend,
         {{Probe::kRecommend, kNew}}, kSceneHome},
        {"home: a tile before the switch query ended", {}, kTile, Probe::kFileType, {{Probe::kFileType, kNew}},
         kSceneHome},
        {"home: wizard scene", {}, kWizard, Probe::kDrive, {{Probe::kDrive, kNew}}, kSceneWizard},
        {"home: unknown code", {}, {&P::slotModeSelectReturn, 3}, Probe::kHome, {}, kSceneHome},
        {"recommendation: back in the home scene", {{&P::slotModeSelectReturn, kModeSelectPhone}},
         {&P::slotRecommendationReturn, kRecommendationBack}, Probe::kHome, {{Probe::kRecommend, kKept}}, kSceneHome},
        {"recommendation: back in the wizard scene", {kWizard, {&P::slotGuideModeReturn, kGuideModePhone}},
         {&P::slotRecommendationReturn, kRecommendationBack}, Probe::kDrive,
         {{Probe::kDrive, kKept}, {Probe::kRecommend, kKept}}, kSceneWizard},
        {"file types: next", {kTile}, kNext, Probe::kDrive, {{Probe::kDrive, kNew}, {Probe::kFileType, kKept}},
         kSceneHome},
        {"file types: back", {kTile}, {&P::slotFileTypeSelectReturn, kFileTypeSelectBack}, Probe::kHome,
         {{Probe::kFileType, kGone}}, kSceneHome},
        {"drive: home", {kTile, kNext}, {&P::slotDriveSelectReturn, kDriveSelectHome}, Probe::kHome,
         {{Probe::kDrive, kGone}, {Probe::kFileType, kGone}, {Probe::kHome, kKept}}, kSceneHome},
        {"drive: back to the file types", {kTile, kNext}, {&P::slotDriveSelectReturn, kDriveSelectBackToFileType},
         Probe::kFileType, {{Probe::kDrive, kKept}, {Probe::kFileType, kKept}}, kSceneHome},
        {"drive: back without a file-type page stays", {kWizard},
         {&P::slotDriveSelectReturn, kDriveSelectBackToFileType}, Probe::kDrive, {{Probe::kDrive, kKept}},
         kSceneWizard},
        {"drive: deep scan instead", {kTile, kNext}, {&P::slotDriveSelectReturn, kDriveSelectDeepRecovery},
         Probe::kDrive, {{Probe::kDrive, kNew}, {Probe::kFileType, kKept}}, kSceneHome},
        {"drive: code 6", {kTile, kNext}, {&P::slotDriveSelectReturn, 6}, Probe::kDrive, {{Probe::kDrive, kKept}},
         kSceneHome},
        {"drive: code 8", {kTile, kNext}, {&P::slotDriveSelectReturn, 8}, Probe::kDrive, {{Probe::kDrive, kKept}},
         kSceneHome},
        {"drive: odd code", {kTile, kNext}, {&P::slotDriveSelectReturn, 5}, Probe::kDrive, {{Probe::kDrive, kKept}},
         kSceneHome},
        {"guide: phone entry", {kWizard}, {&P::slotGuideModeReturn, kGuideModePhone}, Probe::kRecommend,
         {{Probe::kRecommend, kNew}, {Probe::kDrive, kKept}}, kSceneWizard},
        {"guide: home scene", {kWizard}, {&P::slotGuideModeReturn, kGuideModeHomeScene}, Probe::kHome,
         {{Probe::kDrive, kGone}}, kSceneHome},
        {"guide: scan kinds", {kWizard}, kGuideKind, Probe::kScanKind,
         {{Probe::kScanKind, kNew}, {Probe::kDrive, kKept}}, kSceneWizard},
        {"guide: lost partition", {kWizard}, kGuideLost, Probe::kLost, {{Probe::kLost, kNew}}, kSceneWizard},
        {"guide: lost partition again reuses its page",
         {kWizard, kGuideLost, {&P::slotPartionScanReturn, kPartitionModeBack}}, kGuideLost, Probe::kLost,
         {{Probe::kLost, kKept}}, kSceneWizard},
        {"guide: code 2", {kWizard}, {&P::slotGuideModeReturn, 2}, Probe::kDrive, {{Probe::kDrive, kKept}},
         kSceneWizard},
        {"guide: code 3", {kWizard}, {&P::slotGuideModeReturn, 3}, Probe::kDrive, {{Probe::kDrive, kKept}},
         kSceneWizard},
        {"guide: code 5", {kWizard}, {&P::slotGuideModeReturn, 5}, Probe::kDrive, {{Probe::kDrive, kKept}},
         kSceneWizard},
        {"guide: code 7", {kWizard}, {&P::slotGuideModeReturn, 7}, Probe::kDrive, {{Probe::kDrive, kKept}},
         kSceneWizard},
        {"scan kinds: back", {kWizard, kGuideKind}, {&P::slotScanSelectReturn, kScanSelectBack}, Probe::kDrive,
         {{Probe::kScanKind, kGone}, {Probe::kDrive, kKept}}, kSceneWizard},
        {"lost partition: back", {kWizard, kGuideLost}, {&P::slotPartionScanReturn, kPartitionModeBack}, Probe::kDrive,
         {{Probe::kDrive, kKept}, {Probe::kLost, kKept}}, kSceneWizard},
        {"results: home without a results page", {}, {&P::slotDataReviewReturn, kDataReviewHome}, Probe::kHome,
         {{Probe::kHome, kKept}}, kSceneHome},
        {"results: deep scan without a drive page", {}, {&P::slotDataReviewReturn, kDataReviewDeepScan}, Probe::kHome,
         {}, kSceneHome},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        // The case name goes into every failure message from this iteration, so a failed row can
        // be told apart from the others.
        SCOPED_TRACE(c.why);
        CRecoveryManagerWidget& m = Manager();
        // The mode page is given kModeDeleted before the steps run, so the tile and file-type
        // routes always start from the same recovery mode.
        Probe::Home(m)->SetRecoveryMode(kModeDeleted);
        // The steps that lead up to the case are called through member-function pointers, in table
        // order.
        for (const tagStep& step : c.before) (m.*step.slot)(step.code);
        Settle();
        // Two copies of every page are kept. The QPointers go null on deletion, and the raw array
        // keeps the old addresses that LifeOf compares against.
        const Probe::Pages before = Probe::Snapshot(m);
        std::array<QWidget*, Probe::kPageCount> raw{};
        for (int i = 0; i < Probe::kPageCount; ++i) raw[i] = before[i].data();
        (m.*c.step.slot)(c.step.code);
        Settle();
        // Example: "drive: home" replays a tile press and file-type next, then sends
        // kDriveSelectHome. The home page must then be in view, the drive and file-type pages must
        // be gone, and the home page must be kept.
        EXPECT_EQ(Probe::Current(m), c.current);
        EXPECT_EQ(Probe::Scene(m), c.scene);
        for (int i = 0; i < Probe::kPageCount; ++i) {
            // By default a page present before the step must be kept and an absent one must stay
            // absent. An entry in c.lives for that page index overrides the default.
            eLife expected = raw[i] ? kKept : kNone;
            for (const auto& life : c.lives)
                if (life.first == i) expected = life.second;
            const eLife actual = LifeOf(before[i], raw[i], Probe::Page(m, static_cast<Probe::ePage>(i)));
            EXPECT_STREQ(LifeName(actual), LifeName(expected)) << "page " << i;
            // A page that left the controller must also have been deleted, and not merely
            // detached. Its nulled QPointer shows this.
            if (actual == kGone) {
                EXPECT_TRUE(before[i].isNull()) << "page " << i << " left but was not deleted";
            }
        }
        // This case's controller is dropped before the next case, so each row starts on a fresh
        // controller.
        m_manager.reset();
        Settle();
    }
}

// The drive page's deep-recovery code must switch the home page to kModeDeep. It must also give
// the drive page a mode page whose Qt meta class name is CDeepModeWidget.
TEST_F(CRecoveryManagerWidgetTest, TheDeepScanLinkOfTheDrivePageRebuildsItForMode5)
{
    ToDrivePage(kModeDeleted);
    Manager().slotDriveSelectReturn(kDriveSelectDeepRecovery);
    EXPECT_EQ(Probe::Home(Manager())->GetRecoveryMode(), kModeDeep);
    ASSERT_NE(Probe::Drive(Manager()), nullptr);
    EXPECT_STREQ(Probe::Drive(Manager())->GetModePage()->metaObject()->className(), "CDeepModeWidget");
}

// Unticking the formatted option makes the scan-kind page report kModeFormatted. Starting that
// kind must raise a dialog; answering it with -1 must leave the scan-kind page in view and create
// no scanning page.
TEST_F(CRecoveryManagerWidgetTest, ANegativeFileSystemLeavesTheScanKindPageInView)
{
    CRecoveryManagerWidget& m = Manager();
    m.slotModeSelectReturn(kModeSelectWizard);
    m.slotGuideModeReturn(kGuideModeScanKind);
    CScanSelectWidget* kinds = Probe::ScanKind(m);
    ASSERT_NE(kinds, nullptr);
    kinds->slotScanItemCheckStateChange(CScanSelectWidget::kFormattedOption, false);
    ASSERT_EQ(kinds->GetRecoveryMode(), kModeFormatted);
    // The answerer is created before the slot call. A modal dialog's exec runs a nested event
    // loop, and the answerer's 10 ms timer fires inside that loop to close the dialog.
    CDialogAnswer closeFileSystems(-1);
    m.slotScanSelectReturn(kScanSelectStart);
    EXPECT_TRUE(closeFileSystems.Seen());
    EXPECT_EQ(Probe::Current(m), Probe::kScanKind);
    EXPECT_EQ(Probe::Scan(m), nullptr);
}

// The routes of a scan: start, results, back and the deep scans the results page asks for.
TEST_F(CRecoveryManagerWidgetTest, AScanFromTheDrivePageReachesTheResultsAndGoesHome)
{
    // The helper's own assertions abort the test here if it fails partway through.
    ASSERT_NO_FATAL_FAILURE(QuickScanToResults());
    CRecoveryManagerWidget& m = Manager();
    EXPECT_EQ(Probe::RecoveryMode(m), kModeDeleted);
    // The pages are held through QPointers so their deletion by the later home route can be
    // observed.
    QPointer<QWidget> drive = Probe::Drive(m);
    QPointer<QWidget> scan = Probe::Scan(m);
    EXPECT_FALSE(drive.isNull()) << "the drive page stays for a later back";
    EXPECT_FALSE(scan.isNull()) << "the scanning page is kept after the hand-over";
    EXPECT_GT(Probe::Results(m)->findChildren<QWidget*>().size(), 0);

    // Home from the results page must delete the drive, scanning and results pages and show the
    // home page.
    m.slotDataReviewReturn(kDataReviewHome);
    Settle();
    EXPECT_EQ(Probe::Current(m), Probe::kHome);
    EXPECT_TRUE(drive.isNull());
    EXPECT_TRUE(scan.isNull());
    EXPECT_EQ(Probe::Results(m), nullptr);
}

// A scan that found nothing leaves the scanning page in view; the results
// page, made behind it, moves on by itself.
TEST_F(CRecoveryManagerWidgetTest, AScanThatFoundNothingKeepsTheScanningPageInView)
{
    // Builds a 40 MiB (41,943,040-byte) FAT32 volume labelled NOTHING and wraps it in a disk
    // image.
    CTestFolder folder;
    const std::string volume = folder.File("empty-fat32.img");
    const std::string disk = folder.File("empty.img");
    ASSERT_TRUE(MakeFileSystemImage(volume, "fat32", 40ull * 1024 * 1024, "NOTHING") &&
                MakeDiskAroundVolume(disk, volume, "c"));
    // Only this empty disk is offered, so the partition named NOTHING is found on disk 0.
    OfferDisks(folder, {disk}, std::string());
    const int row = PartitionRowNamed(m_rows, 0, "NOTHING");
    ASSERT_GE(row, 0);
    CRecoveryManagerWidget& m = Manager();
    Probe::StartFresh(m, &m_rows, kModeDeleted, row);
    // The spy waits at most kRunPatienceMs (10 s) for the scanning page's first return signal.
    QSignalSpy ended(Probe::Scan(m), &CDataScanWidget::signalDataScanReturn);
    ASSERT_TRUE(ended.wait(kRunPatienceMs));
    // The first emission must carry kDataScanResults, even though the scan found no files.
    ASSERT_EQ(ended.first().at(0).toInt(), kDataScanResults);
    EXPECT_EQ(Probe::Scan(m)->GetFileCount(), 0u);
    EXPECT_NE(Probe::Results(m), nullptr) << "the results page is made behind it";
    EXPECT_EQ(Probe::Current(m), Probe::kScan);
}

TEST_F(CRecoveryManagerWidgetTest, BackFromTheScanLeadsToTheDrivePage)
{
    ToDrivePage(kModeDeleted);
    CRecoveryManagerWidget& m = Manager();
    QPointer<QWidget> drive = Probe::Drive(m);
    ASSERT_TRUE(ChooseScanPageDisk(*Probe::Drive(m)));
    // The drive page's signal is emitted directly, starting the scan as the page's own start
    // would, on the partition that ChooseScanPageDisk clicked.
    emit Probe::Drive(m)->signalDriveSelectReturn(kDriveSelectStart);
    QPointer<QWidget> scan = Probe::Scan(m);
    m.slotDataScanReturn(kDataScanBack);
    Settle();
    EXPECT_TRUE(scan.isNull());
    EXPECT_EQ(Probe::Current(m), Probe::kDrive);
    EXPECT_EQ(Probe::Drive(m), drive.data()) << "the same drive page, shown again";
    // Returning to the same drive page must also clear its completed-scan state and leave no scan
    // thread running.
    EXPECT_FALSE(Probe::Drive(m)->GetCompleteScanState());
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
}

// In the wizard scene, back from a scan must delete the drive page that was shown before and build
// a new one in its place.
TEST_F(CRecoveryManagerWidgetTest, BackInTheWizardSceneRebuildsItsFirstPage)
{
    CRecoveryManagerWidget& m = Manager();
    m.slotModeSelectReturn(kModeSelectWizard);
    QPointer<QWidget> drive = Probe::Drive(m);
    const int row = ScanPageDiskRow(m_rows, 0, false);
    ASSERT_GE(row, 0);
    Probe::StartFresh(m, &m_rows, kModeDeleted, row);
    m.slotDataScanReturn(kDataScanBack);
    Settle();
    EXPECT_EQ(Probe::Current(m), Probe::kDrive);
    EXPECT_TRUE(drive.isNull());
    EXPECT_NE(Probe::Drive(m), nullptr);
}

// Codes 4 and 11: a deep scan of the partition (mode 5) or of its whole disk (mode 6).
TEST_F(CRecoveryManagerWidgetTest, TheResultsPagesDeepScansRebuildTheDrivePageAndBackGoesHome)
{
    // Each results-page code is paired with the recovery mode it must select: kModeDeep for a
    // partition rescan, kModeWholeDiskRescan for the whole disk.
    const std::pair<int, int> kCases[] = {{kDataReviewDeepScan, kModeDeep},
                                          {kDataReviewDiskScan, kModeWholeDiskRescan}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.first);
        ASSERT_NO_FATAL_FAILURE(QuickScanToResults());
        CRecoveryManagerWidget& m = Manager();
        QPointer<QWidget> drive = Probe::Drive(m);
        QPointer<QWidget> results = Probe::Results(m);
        // The answerer is armed before the slot call, so a dialog that comes up during the rescan
        // is answered with 1.
        CDialogAnswer greeting(1);
        m.slotDataReviewReturn(c.first);
        Settle();
        EXPECT_TRUE(Probe::DeepRescan(m));
        EXPECT_EQ(Probe::RecoveryMode(m), c.second);
        EXPECT_TRUE(results.isNull());
        EXPECT_TRUE(drive.isNull()) << "the drive page is rebuilt";
        ASSERT_NE(Probe::Drive(m), nullptr);
        // The rebuilt drive page exists but is not shown: the scanning page is in view until the
        // rescan reaches its results.
        EXPECT_EQ(Probe::Current(m), Probe::kScan) << "the rebuilt drive page stays hidden";
        // The rebuilt page finds the drive again and the deep scan runs to the results.
        ASSERT_TRUE(WaitForPage(m, Probe::kResults));
        KeepRecord();
        // The scan type must match the mode the code selected, and the deep rescan must leave a
        // record file.
        EXPECT_EQ(Probe::Scan(m)->GetScanType(), ScanTypeOfMode(c.second));
        EXPECT_FALSE(Probe::Scan(m)->GetScanRecordFile().isEmpty()) << "a deep scan writes its record";

        // Back from the deep scan: home, every other page gone, the flag consumed.
        m.slotDataScanReturn(kDataScanBack);
        Settle();
        EXPECT_EQ(Probe::Current(m), Probe::kHome);
        EXPECT_FALSE(Probe::DeepRescan(m));
        // Every page the rescan used, and the file-type page, must be gone after this back.
        for (Probe::ePage page : {Probe::kDrive, Probe::kScan, Probe::kResults, Probe::kFileType})
            EXPECT_EQ(Probe::Page(m, page), nullptr) << page;
        // The controller is dropped so the second code starts again from a fresh quick scan.
        m_manager.reset();
        Settle();
    }
}

// The wizard's starts: the guide page's (a fresh scan) and the scan-kind
// page's (through a rebuilt drive page); back from the results rebuilds the
// wizard's first page.
TEST_F(CRecoveryManagerWidgetTest, TheWizardStartsScansFromTheGuideAndTheScanKinds)
{
    CRecoveryManagerWidget& m = Manager();
    m.slotModeSelectReturn(kModeSelectWizard);
    ASSERT_TRUE(ChooseScanPageDisk(*Probe::Drive(m)));
    // The guide start is emitted from the drive page itself, and must show the scanning page at
    // once.
    emit Probe::Drive(m)->signalGuidModeReturn(kGuideModeStart);
    EXPECT_EQ(Probe::Current(m), Probe::kScan);
    ASSERT_TRUE(WaitForPage(m, Probe::kResults));
    EXPECT_EQ(Probe::RecoveryMode(m), kModeDeleted);

    QPointer<QWidget> firstDrive = Probe::Drive(m);
    // The wizard code from the results page must drop the results, scanning and old drive pages
    // and show a new drive page.
    m.slotDataReviewReturn(kDataReviewWizard);
    Settle();
    EXPECT_EQ(Probe::Current(m), Probe::kDrive);
    EXPECT_TRUE(firstDrive.isNull());
    EXPECT_EQ(Probe::Results(m), nullptr);
    EXPECT_EQ(Probe::Scan(m), nullptr);

    ASSERT_TRUE(ChooseScanPageDisk(*Probe::Drive(m)));
    m.slotGuideModeReturn(kGuideModeScanKind);
    // The guide's drive page is held so its rebuild for the chosen kind can be observed.
    QPointer<QWidget> guideDrive = Probe::Drive(m);
    QPointer<QWidget> kinds = Probe::ScanKind(m);
    Probe::ScanKind(m)->slotScanItemCheckStateChange(CScanSelectWidget::kQuickOption, false);
    m.slotScanSelectReturn(kScanSelectStart);
    Settle();
    EXPECT_TRUE(kinds.isNull());
    EXPECT_TRUE(guideDrive.isNull()) << "the drive page is rebuilt for the chosen kind";
    EXPECT_EQ(Probe::Current(m), Probe::kScan);
    ASSERT_TRUE(WaitForPage(m, Probe::kResults));
    EXPECT_EQ(Probe::RecoveryMode(m), kModeDeleted);
    // The scan from the scan-kind route must still run in kModeDeleted and find at least the
    // disk's kLiveFiles files.
    EXPECT_GE(Probe::Scan(m)->GetFileCount(), unsigned(tagScanPageDisk::kLiveFiles));
}

}  // namespace
