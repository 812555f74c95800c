// The workflow page controller over the scanning-page disk: where each page
// code leads and which pages live on, the questions before the window
// closes, record imports and the teardown. Each case ends with its scan
// driver; the scan records lie beside the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CAppServerGlobalSetting.h"
#include "CMessageDialog.h"
#include "CPartionModeWidget.h"
#include "DiskImageTools.h"
#include "EngineDriveCalls.h"
#include "ImageDiskScan.h"
#include "LostPartitionDisk.h"
#include "ModePageDisks.h"
#include "RecordingOpener.h"
#include "RecoveryManagerProbe.h"
#include "ScanPageImages.h"
#include "ScanRecordQuery.h"
#include "ScopedEnv.h"
#include "WorkflowVocabulary.h"
#include "diskarb/DiskCatalog.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

using Probe = CRecoveryManagerWidgetProbe;
using Slot = void (CRecoveryManagerWidget::*)(int);

// What the results page of a deep scan says once it shows.
constexpr const char* kDeepGreeting = "数据扫描已完成，您可在页面中查找需要恢复的文件数据。";

// What became of a page across one step.
enum eLife { kNone, kKept, kGone, kNew };

const char* LifeName(eLife life)
{
    static const char* const kNames[] = {"none", "kept", "gone", "new"};
    return kNames[life];
}

eLife LifeOf(const QPointer<QWidget>& before, QWidget* beforeRaw, QWidget* after)
{
    if (!beforeRaw) return after ? kNew : kNone;
    if (!after) return kGone;
    return after == beforeRaw && !before.isNull() ? kKept : kNew;
}

// The drive tile whose name holds label; null when none is listed.
CSelectItemWidget* TileNamed(CBaseModeWidget& mode, const char* label)
{
    for (CSelectItemWidget* tile : mode.GetTiles())
        if (tile->GetItemIndex() >= 0 && tile->GetName().contains(QString::fromUtf8(label))) return tile;
    return nullptr;
}

class CRecoveryManagerWidgetTest : public CScanPageDiskTest {
protected:
    // Each case meets a scan driver that has listed only the machine's disks.
    void TearDown() override
    {
        m_manager.reset();
        Settle();
        for (const QString& record : m_records) QFile::remove(record);
        GetScanDrive()->DeleteAllListItems(&m_rows, 0, kListTypeFiles);
        diskarb::SetMachineDiskCatalogs(nullptr);
        EndScanDriver();
    }

    CRecoveryManagerWidget& Manager()
    {
        if (!m_manager) m_manager = std::make_unique<CRecoveryManagerWidget>(nullptr);
        return *m_manager;
    }
    // Runs the pages' deferred deletions.
    static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Home, the tile of a recovery mode, the file-type page (the switch
    // query has not ended here) and Next: the drive page of that mode.
    void ToDrivePage(int mode)
    {
        CRecoveryManagerWidget& m = Manager();
        Probe::Home(m)->SetRecoveryMode(mode);
        m.slotModeSelectReturn(kModeSelectTile);
        m.slotFileTypeSelectReturn(kFileTypeSelectNext);
    }
    // A scan of the disk's partition started from the drive page; waits for the results page.
    void QuickScanToResults()
    {
        ToDrivePage(kModeDeleted);
        CDriveSelectWidget* drive = Probe::Drive(Manager());
        ASSERT_NE(drive, nullptr);
        ASSERT_TRUE(ChooseScanPageDisk(*drive));
        emit drive->signalDriveSelectReturn(kDriveSelectStart);
        ASSERT_EQ(Probe::Current(Manager()), Probe::kScan);
        ASSERT_TRUE(WaitForPage(Manager(), Probe::kResults));
    }
    // A fresh scan of the disk in deep mode, or of its partition as a found
    // partition in lost-partition mode; waits for the results page.
    void ScanToResults(int mode)
    {
        const bool deep = mode == kModeDeep;
        const int row = ScanPageDiskRow(m_rows, deep ? 2 : 0, deep);
        ASSERT_GE(row, 0);
        Probe::StartFresh(Manager(), &m_rows, mode, row);
        // A deep scan's results page greets the user once.
        std::unique_ptr<CDialogAnswer> greeting;
        if (deep) greeting = std::make_unique<CDialogAnswer>(1, kDeepGreeting);
        ASSERT_TRUE(WaitForPage(Manager(), Probe::kResults));
        if (greeting) ASSERT_TRUE(QTest::qWaitFor([&] { return greeting->Seen(); }, 5000));
        KeepRecord();
    }
    // A deep scan's record, written by a controller of its own.
    QString DeepRecord()
    {
        ScanToResults(kModeDeep);
        const QString record = Probe::Scan(Manager())->GetScanRecordFile();
        m_manager.reset();
        Settle();
        return record;
    }
    // Offers the disk alone, opens the wizard's lost-partition page and runs
    // its search to the end; lost is that page. The wizard's own drive list
    // is let finish first, as the user sees it before choosing: a listing
    // still refreshing the engine's disks when the search starts hides the
    // disk from it.
    void SearchLostPartitions(const CTestFolder& folder, const std::string& disk, CDriveSelectWidget*& lost)
    {
        OfferDisks(folder, {disk}, std::string());
        CRecoveryManagerWidget& m = Manager();
        m.slotModeSelectReturn(kModeSelectWizard);
        CDriveSelectWidget* guide = Probe::Drive(m);
        ASSERT_NE(guide, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return guide->GetModePage()->IsLoaded(); }, 20000));
        m.slotGuideModeReturn(kGuideModeLostPartition);
        lost = Probe::Lost(m);
        ASSERT_NE(lost, nullptr);
        auto* partitions = qobject_cast<CPartionModeWidget*>(lost->GetModePage());
        ASSERT_NE(partitions, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return partitions->IsLoaded(); }, 20000));
        partitions->slotDiskItemSelectionClick(0, 0);  // the disk offered alone
        partitions->slotScanDiskBtnClicked(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !partitions->IsSearching(); }, 60000));
        ASSERT_GE(partitions->GetFoundPartitionModel()->GetItemCount(), 1);
    }
    void KeepRecord()
    {
        if (CDataScanWidget* scan = Probe::Scan(Manager()))
            if (!scan->GetScanRecordFile().isEmpty()) m_records << scan->GetScanRecordFile();
    }

    std::unique_ptr<CRecoveryManagerWidget> m_manager;
    QListModelCommon m_rows;
    QStringList m_records;
};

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
        ASSERT_TRUE(QTest::qWaitFor([&] { return setting->NetwrokQueryIsComplete(); }, 20000));
        setting->m_bSceneMode = c.homeScene;
        {
            CRecoveryManagerWidget manager(nullptr);
            EXPECT_EQ(Probe::Current(manager), c.first);
            EXPECT_EQ(Probe::Scene(manager), c.scene);
            EXPECT_EQ(Probe::RecoveryMode(manager), kModeNone);
        }
        CAppServerGlobalSetting::Uninitialize();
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
    struct tagStep {
        Slot slot;
        int code;
    };
    struct tagCase {
        const char* why;
        std::vector<tagStep> before;
        tagStep step;
        Probe::ePage current;
        std::vector<std::pair<Probe::ePage, eLife>> lives;  // pages not named: unchanged or absent
        int scene;
    };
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
        SCOPED_TRACE(c.why);
        CRecoveryManagerWidget& m = Manager();
        Probe::Home(m)->SetRecoveryMode(kModeDeleted);
        for (const tagStep& step : c.before) (m.*step.slot)(step.code);
        Settle();
        const Probe::Pages before = Probe::Snapshot(m);
        std::array<QWidget*, Probe::kPageCount> raw{};
        for (int i = 0; i < Probe::kPageCount; ++i) raw[i] = before[i].data();
        (m.*c.step.slot)(c.step.code);
        Settle();
        EXPECT_EQ(Probe::Current(m), c.current);
        EXPECT_EQ(Probe::Scene(m), c.scene);
        for (int i = 0; i < Probe::kPageCount; ++i) {
            eLife expected = raw[i] ? kKept : kNone;
            for (const auto& life : c.lives)
                if (life.first == i) expected = life.second;
            const eLife actual = LifeOf(before[i], raw[i], Probe::Page(m, static_cast<Probe::ePage>(i)));
            EXPECT_STREQ(LifeName(actual), LifeName(expected)) << "page " << i;
            if (actual == kGone) EXPECT_TRUE(before[i].isNull()) << "page " << i << " left but was not deleted";
        }
        m_manager.reset();
        Settle();
    }
}

TEST_F(CRecoveryManagerWidgetTest, TheDeepScanLinkOfTheDrivePageRebuildsItForMode5)
{
    ToDrivePage(kModeDeleted);
    Manager().slotDriveSelectReturn(kDriveSelectDeepRecovery);
    EXPECT_EQ(Probe::Home(Manager())->GetRecoveryMode(), kModeDeep);
    ASSERT_NE(Probe::Drive(Manager()), nullptr);
    EXPECT_STREQ(Probe::Drive(Manager())->GetModePage()->metaObject()->className(), "CDeepModeWidget");
}

TEST_F(CRecoveryManagerWidgetTest, ANegativeFileSystemLeavesTheScanKindPageInView)
{
    CRecoveryManagerWidget& m = Manager();
    m.slotModeSelectReturn(kModeSelectWizard);
    m.slotGuideModeReturn(kGuideModeScanKind);
    CScanSelectWidget* kinds = Probe::ScanKind(m);
    ASSERT_NE(kinds, nullptr);
    kinds->slotScanItemCheckStateChange(CScanSelectWidget::kFormattedOption, false);
    ASSERT_EQ(kinds->GetRecoveryMode(), kModeFormatted);
    CDialogAnswer closeFileSystems(-1);
    m.slotScanSelectReturn(kScanSelectStart);
    EXPECT_TRUE(closeFileSystems.Seen());
    EXPECT_EQ(Probe::Current(m), Probe::kScanKind);
    EXPECT_EQ(Probe::Scan(m), nullptr);
}

// The routes of a scan: start, results, back and the deep scans the results page asks for.
TEST_F(CRecoveryManagerWidgetTest, AScanFromTheDrivePageReachesTheResultsAndGoesHome)
{
    QuickScanToResults();
    CRecoveryManagerWidget& m = Manager();
    EXPECT_EQ(Probe::RecoveryMode(m), kModeDeleted);
    QPointer<QWidget> drive = Probe::Drive(m);
    QPointer<QWidget> scan = Probe::Scan(m);
    EXPECT_FALSE(drive.isNull()) << "the drive page stays for a later back";
    EXPECT_FALSE(scan.isNull()) << "the scanning page is kept after the hand-over";
    EXPECT_GT(Probe::Results(m)->findChildren<QWidget*>().size(), 0);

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
    CTestFolder folder;
    const std::string volume = folder.File("empty-fat32.img");
    const std::string disk = folder.File("empty.img");
    ASSERT_TRUE(MakeFileSystemImage(volume, "fat32", 40ull * 1024 * 1024, "NOTHING") &&
                MakeDiskAroundVolume(disk, volume, "c"));
    OfferDisks(folder, {disk}, std::string());
    const int row = PartitionRowNamed(m_rows, 0, "NOTHING");
    ASSERT_GE(row, 0);
    CRecoveryManagerWidget& m = Manager();
    Probe::StartFresh(m, &m_rows, kModeDeleted, row);
    QSignalSpy ended(Probe::Scan(m), &CDataScanWidget::signalDataScanReturn);
    ASSERT_TRUE(ended.wait(60000));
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
    emit Probe::Drive(m)->signalDriveSelectReturn(kDriveSelectStart);
    QPointer<QWidget> scan = Probe::Scan(m);
    m.slotDataScanReturn(kDataScanBack);
    Settle();
    EXPECT_TRUE(scan.isNull());
    EXPECT_EQ(Probe::Current(m), Probe::kDrive);
    EXPECT_EQ(Probe::Drive(m), drive.data()) << "the same drive page, shown again";
    EXPECT_FALSE(Probe::Drive(m)->GetCompleteScanState());
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
}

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
    const std::pair<int, int> kCases[] = {{kDataReviewDeepScan, kModeDeep},
                                          {kDataReviewDiskScan, kModeWholeDiskRescan}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.first);
        QuickScanToResults();
        CRecoveryManagerWidget& m = Manager();
        QPointer<QWidget> drive = Probe::Drive(m);
        QPointer<QWidget> results = Probe::Results(m);
        CDialogAnswer greeting(1);
        m.slotDataReviewReturn(c.first);
        Settle();
        EXPECT_TRUE(Probe::DeepRescan(m));
        EXPECT_EQ(Probe::RecoveryMode(m), c.second);
        EXPECT_TRUE(results.isNull());
        EXPECT_TRUE(drive.isNull()) << "the drive page is rebuilt";
        ASSERT_NE(Probe::Drive(m), nullptr);
        EXPECT_EQ(Probe::Current(m), Probe::kScan) << "the rebuilt drive page stays hidden";
        // The rebuilt page finds the drive again and the deep scan runs to the results.
        ASSERT_TRUE(WaitForPage(m, Probe::kResults));
        KeepRecord();
        EXPECT_EQ(Probe::Scan(m)->GetScanType(), ScanTypeOfMode(c.second));
        EXPECT_FALSE(Probe::Scan(m)->GetScanRecordFile().isEmpty()) << "a deep scan writes its record";

        // Back from the deep scan: home, every other page gone, the flag consumed.
        m.slotDataScanReturn(kDataScanBack);
        Settle();
        EXPECT_EQ(Probe::Current(m), Probe::kHome);
        EXPECT_FALSE(Probe::DeepRescan(m));
        for (Probe::ePage page : {Probe::kDrive, Probe::kScan, Probe::kResults, Probe::kFileType})
            EXPECT_EQ(Probe::Page(m, page), nullptr) << page;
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
    emit Probe::Drive(m)->signalGuidModeReturn(kGuideModeStart);
    EXPECT_EQ(Probe::Current(m), Probe::kScan);
    ASSERT_TRUE(WaitForPage(m, Probe::kResults));
    EXPECT_EQ(Probe::RecoveryMode(m), kModeDeleted);

    QPointer<QWidget> firstDrive = Probe::Drive(m);
    m.slotDataReviewReturn(kDataReviewWizard);
    Settle();
    EXPECT_EQ(Probe::Current(m), Probe::kDrive);
    EXPECT_TRUE(firstDrive.isNull());
    EXPECT_EQ(Probe::Results(m), nullptr);
    EXPECT_EQ(Probe::Scan(m), nullptr);

    ASSERT_TRUE(ChooseScanPageDisk(*Probe::Drive(m)));
    m.slotGuideModeReturn(kGuideModeScanKind);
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
    EXPECT_GE(Probe::Scan(m)->GetFileCount(), unsigned(tagScanPageDisk::kLiveFiles));
}

// A rescan whose partition the rebuilt drive page no longer lists: a
// message, then a drive page to choose from, never a scanning page that waits.
TEST_F(CRecoveryManagerWidgetTest, ARescanOfADriveNoLongerListedSaysSoAndLeadsToTheDrivePage)
{
    struct tagGoneCase {
        const char* why;
        bool wizard;
        int mode;
    };
    const tagGoneCase kCases[] = {
        {"the scan-kind page's start in the wizard scene", true, kModeDeleted},
        {"the results page's deep scan in the home scene", false, kModeDeep},
    };
    // No listed drive has this row: the remembered description matches none.
    constexpr int kUnlistedRow = 100000;
    for (const tagGoneCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CRecoveryManagerWidget& m = Manager();
        if (c.wizard)
            m.slotModeSelectReturn(kModeSelectWizard);
        else
            ToDrivePage(kModeDeleted);
        ASSERT_NE(Probe::Drive(m), nullptr);
        ASSERT_TRUE(ChooseScanPageDisk(*Probe::Drive(m)));
        QPointer<QWidget> rebuilt;
        Probe::SetDeepRescan(m, !c.wizard);
        CDialogAnswer message(1);
        Probe::StartRescan(m, c.mode, kUnlistedRow);
        rebuilt = Probe::Drive(m);
        ASSERT_TRUE(QTest::qWaitFor([&] { return message.Seen(); }, 20000)) << "no message came";
        EXPECT_TRUE(message.Says("要扫描的驱动器已不可用，可能已被移除或更换。请重新选择要扫描的位置。"));
        Settle();
        EXPECT_EQ(Probe::Current(m), Probe::kDrive);
        EXPECT_EQ(Probe::Scene(m), c.wizard ? kSceneWizard : kSceneHome);
        EXPECT_TRUE(rebuilt.isNull()) << "the rebuilt page is gone";
        EXPECT_EQ(Probe::Scan(m), nullptr) << "no scanning page is left waiting";
        EXPECT_FALSE(Probe::DeepRescan(m));
        EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
        // The new drive page lists the drives again and starts what the user chooses.
        ASSERT_TRUE(ChooseScanPageDisk(*Probe::Drive(m)));
        m_manager.reset();
        Settle();
    }
}

// An image removed while its results are shown: the results page's deep scan
// lists the drives again, no longer finds it and says so.
TEST_F(CRecoveryManagerWidgetTest, ARemovedImageLeavesTheListAndItsRescanSaysSo)
{
    CTestFolder dir;
    const std::string copy = dir.File("copy.img");
    ASSERT_TRUE(MakeSparseFile(copy, tagScanPageDisk::kDiskBytes));
    ASSERT_TRUE(SpliceFile(s_disk->path, copy, 0));
    CScopedEnv env;
    env.Set("TOLVAREC_DISK_IMAGES", copy.c_str());
    QuickScanToResults();
    ASSERT_EQ(::unlink(copy.c_str()), 0);

    // The first question asked, whichever it is: a rescan that went on would greet its results instead.
    CDialogAnswer message(1);
    Manager().slotDataReviewReturn(kDataReviewDeepScan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return message.Seen(); }, 60000)) << "no message came";
    EXPECT_TRUE(message.Says("要扫描的驱动器已不可用，可能已被移除或更换。请重新选择要扫描的位置。"));
    Settle();
    EXPECT_EQ(Probe::Current(Manager()), Probe::kDrive);
    EXPECT_EQ(Probe::Scan(Manager()), nullptr) << "no scanning page is left waiting";
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
}

// The chosen drive goes after the page listed it: its start says so, and
// once the notice is answered the program is on a drive page that lists
// the drives again, on every road that starts a scan from a listed row,
// and chooses none of those left: the user chooses again.
TEST_F(CRecoveryManagerWidgetTest, AStartOfADriveGoneSinceTheListingSaysSoAndListsTheDrivesAgain)
{
    enum eRoad { kQuick, kDeep, kLostPartition };
    struct tagCase {
        const char* why;
        eRoad road;
    };
    const tagCase kCases[] = {
        {"a quick scan", kQuick},
        {"a deep scan", kDeep},
        {"a found partition's scan", kLostPartition},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder folder;
        CRecoveryManagerWidget& m = Manager();
        CDriveSelectWidget* start = nullptr;
        std::string disk;
        if (c.road == kLostPartition) {
            tagLostPartitionDisk lost;
            ASSERT_TRUE(MakeLostPartitionDisk(folder, lost));
            disk = lost.path;
            ASSERT_NO_FATAL_FAILURE(SearchLostPartitions(folder, disk, start));
        } else {
            const std::string volume = folder.File("gone-fat32.img");
            disk = folder.File("gone.img");
            ASSERT_TRUE(MakeFileSystemImage(volume, "fat32", 40ull * 1024 * 1024, "GONEVOL") &&
                        MakeDiskAroundVolume(disk, volume, "c"));
            OfferDisks(folder, {disk}, std::string());
            ToDrivePage(c.road == kDeep ? kModeDeep : kModeDeleted);
            start = Probe::Drive(m);
            ASSERT_NE(start, nullptr);
            CBaseModeWidget* tiles = start->GetModePage();
            ASSERT_TRUE(QTest::qWaitFor([&] { return tiles->IsLoaded(); }, 20000));
            CSelectItemWidget* tile = TileNamed(*tiles, "GONEVOL");
            ASSERT_NE(tile, nullptr) << "the disk's partition is not listed";
            QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        }
        // The disk goes, another stays, and the machine's drives are listed again meanwhile.
        const std::string stays = folder.File("stays.img");
        ASSERT_TRUE(MakeFileSystemImage(stays, "exfat", 8ull * 1024 * 1024, "STAYS"));
        OfferDisks(folder, {stays}, std::string());
        {
            CDriveSelectWidget elsewhere(nullptr, kModeDeep, kSceneHome, false, false, 0);
            elsewhere.Initialize();
            ASSERT_TRUE(QTest::qWaitFor([&] { return elsewhere.GetModePage()->IsLoaded(); }, 20000));
            elsewhere.Uninitialize(true);
        }
        CDialogAnswer notice(1, "要扫描的驱动器已不可用");
        start->slotNextBtnClicked(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice.Seen(); }, 20000)) << "no notice came";
        Settle();
        EXPECT_EQ(Probe::Current(m), Probe::kDrive);
        EXPECT_EQ(Probe::Scan(m), nullptr) << "no scanning page is left behind";
        CDriveSelectWidget* drive = Probe::Drive(m);
        ASSERT_NE(drive, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return drive->GetModePage()->IsLoaded(); }, 20000))
            << "the drive page did not list the drives again";
        CBaseModeWidget* page = drive->GetModePage();
        bool staysListed = false;
        for (CSelectItemWidget* tile : page->GetTiles()) {
            const QString node = EngineLink::DriveNodeOfRow(page->GetListModel(), tile->GetItemIndex());
            EXPECT_NE(node.toStdString(), disk) << "still offered: " << tile->GetName().toStdString();
            staysListed = staysListed || node.toStdString() == stays;
            EXPECT_FALSE(tile->IsChecked()) << "chosen for the user: " << tile->GetName().toStdString();
        }
        EXPECT_TRUE(staysListed) << "the disk that stayed is not listed";
        EXPECT_EQ(page->GetSelectedIndex(), -1) << "a drive was chosen for the user";
        EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
        m_manager.reset();
        Settle();
        diskarb::SetMachineDiskCatalogs(nullptr);
    }
}

TEST_F(CRecoveryManagerWidgetTest, TheStateSignalIsOnlyHandedOn)
{
    QuickScanToResults();
    QSignalSpy states(&Manager(), &CRecoveryManagerWidget::signalPageStateUpdate);
    for (int state : {1, 0, 7}) emit Probe::Results(Manager())->signalDataReviewStateUpdate(state);
    ASSERT_EQ(states.size(), 3);
    EXPECT_EQ(states.at(0).at(0).toInt(), 1);
    EXPECT_EQ(states.at(1).at(0).toInt(), 0);
    EXPECT_EQ(states.at(2).at(0).toInt(), 7);
    EXPECT_EQ(Probe::Current(Manager()), Probe::kResults);
}

// The question before closing on each page, recovery mode and answer.
TEST_F(CRecoveryManagerWidgetTest, CloseWithoutAScanOrResultsInViewAsksNothing)
{
    using P = CRecoveryManagerWidget;
    const std::vector<std::pair<const char*, std::vector<std::pair<Slot, int>>>> kCases = {
        {"home", {}},
        {"recommendation", {{&P::slotModeSelectReturn, kModeSelectPhone}}},
        {"file types", {{&P::slotModeSelectReturn, kModeSelectTile}}},
        {"drive", {{&P::slotModeSelectReturn, kModeSelectWizard}}},
        {"scan kinds", {{&P::slotModeSelectReturn, kModeSelectWizard}, {&P::slotGuideModeReturn, kGuideModeScanKind}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.first);
        CRecoveryManagerWidget& m = Manager();
        for (const auto& step : c.second) (m.*step.first)(step.second);
        CDialogAnswer any(1);
        EXPECT_TRUE(m.CanBeColse());
        EXPECT_FALSE(any.Seen());
        m_manager.reset();
        Settle();
    }
}

TEST_F(CRecoveryManagerWidgetTest, CloseDuringAScanAsksAndEndsTheScanOnOk)
{
    struct tagCase {
        const char* why;
        int answer;
        bool closes;
    };
    const tagCase kCases[] = {{"cancel", 0, false}, {"title-bar close", 2, false}, {"OK", 1, true}};
    const int row = ScanPageDiskRow(m_rows, 2, true);
    ASSERT_GE(row, 0);
    CSmallReadWindows small;
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CRecoveryManagerWidget& m = Manager();
        Probe::StartFresh(m, &m_rows, kModeDeep, row);
        ASSERT_TRUE(WaitForScanRunning());
        // Paused, so the small disk's scan cannot end while the question is open.
        Probe::Scan(m)->slotPauseScan(false);
        CDialogAnswer answer(c.answer);
        EXPECT_EQ(m.CanBeColse(), c.closes);
        EXPECT_TRUE(answer.Says("数据正在扫描中，退出后扫描结果不会保留，确定要退出吗？数据丢失越早恢复效果越好！"));
        if (c.closes) {
            EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
            EXPECT_EQ(Probe::Scan(m), nullptr);
        } else {
            EXPECT_EQ(Probe::Current(m), Probe::kScan);
        }
        m_manager.reset();
        Settle();
        EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
    }
}

// The scan ends while the exit question is open: the question goes by
// itself and the window stays with the results.
TEST_F(CRecoveryManagerWidgetTest, TheExitQuestionGoesWhenTheScanEnds)
{
    const int row = ScanPageDiskRow(m_rows, 2, true);
    ASSERT_GE(row, 0);
    CSmallReadWindows small;
    CRecoveryManagerWidget& m = Manager();
    Probe::StartFresh(m, &m_rows, kModeDeep, row);
    ASSERT_TRUE(WaitForScanRunning());
    Probe::Scan(m)->slotPauseScan(false);
    bool resumed = false;
    bool answered = false;
    QTimer watch;
    QElapsedTimer open;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        if (!resumed) {
            resumed = true;
            open.start();
            Probe::Scan(m)->slotContinueScan(false);
        } else if (open.elapsed() > 30000) {
            answered = true;  // still asking long after the scan could end
            dialog->done(CMessageDialog::ResultClosed);
        }
    });
    watch.start(10);
    CDialogAnswer greeting(1, kDeepGreeting);
    EXPECT_FALSE(m.CanBeColse());
    watch.stop();
    EXPECT_TRUE(resumed);
    EXPECT_FALSE(answered) << "the question stayed open after the scan ended";
    ASSERT_TRUE(WaitForPage(m, Probe::kResults));
    KeepRecord();
}

TEST_F(CRecoveryManagerWidgetTest, CloseOnQuickResultsSuggestsADeepScan)
{
    struct tagCase {
        const char* why;
        int answer;
        bool closes;
        Probe::ePage after;
    };
    const tagCase kCases[] = {
        {"close the software", 0, true, Probe::kResults},
        {"title-bar close", 2, false, Probe::kResults},
        {"deep scan", 1, false, Probe::kScan},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        QuickScanToResults();
        CRecoveryManagerWidget& m = Manager();
        CDialogAnswer answer(c.answer);
        EXPECT_EQ(m.CanBeColse(), c.closes);
        EXPECT_TRUE(answer.Says("没找到需要的数据么？"));
        EXPECT_EQ(Probe::Current(m), c.after);
        if (c.after == Probe::kScan) {
            EXPECT_TRUE(Probe::DeepRescan(m));
            EXPECT_EQ(Probe::RecoveryMode(m), kModeDeep);
            // The deep scan runs to its results.
            CDialogAnswer greeting(1, kDeepGreeting);
            ASSERT_TRUE(WaitForPage(m, Probe::kResults));
            KeepRecord();
        }
        m_manager.reset();
        Settle();
    }
}

// Wizard, lost partition, its search over a disk whose table was zeroed,
// and the found partition's scan: the exit question is asked, without the
// line about a saved record, as none was written.
TEST_F(CRecoveryManagerWidgetTest, CloseAfterALostPartitionScanAsksWithoutASavedRecord)
{
    CTestFolder folder;
    tagLostPartitionDisk disk;
    ASSERT_TRUE(MakeLostPartitionDisk(folder, disk));
    CDriveSelectWidget* lost = nullptr;
    ASSERT_NO_FATAL_FAILURE(SearchLostPartitions(folder, disk.path, lost));
    CRecoveryManagerWidget& m = Manager();
    emit lost->signalPartionModeReturn(kPartitionModeStart);
    EXPECT_EQ(Probe::RecoveryMode(m), kModeLostPartition);
    ASSERT_TRUE(WaitForPage(m, Probe::kResults));
    EXPECT_GE(Probe::Scan(m)->GetFileCount(), unsigned(tagLostPartitionDisk::kFat32Files));
    EXPECT_TRUE(Probe::Scan(m)->GetScanRecordFile().isEmpty()) << Probe::Scan(m)->GetScanRecordFile().toStdString();
    CDialogAnswer exit(1);
    EXPECT_TRUE(m.CanBeColse());
    EXPECT_TRUE(exit.Says("退出程序")) << "the window closed without the exit question";
    EXPECT_FALSE(exit.Says("已帮您保存")) << "nothing was saved to point to";
}

// A found partition that holds nothing: its scan ends on the results page,
// and closing then asks the exit question, not the one of a running scan.
TEST_F(CRecoveryManagerWidgetTest, AnEmptyFoundPartitionEndsOnTheResultsPage)
{
    CTestFolder folder;
    std::string disk;
    ASSERT_TRUE(MakeEmptyLostPartitionDisk(folder, disk));
    CDriveSelectWidget* lost = nullptr;
    ASSERT_NO_FATAL_FAILURE(SearchLostPartitions(folder, disk, lost));
    CRecoveryManagerWidget& m = Manager();
    CDialogAnswer reminder(1, "丢失分区扫描已完成");
    emit lost->signalPartionModeReturn(kPartitionModeStart);
    ASSERT_TRUE(WaitForPage(m, Probe::kResults, 30000)) << "the empty scan stayed on the scanning page";
    EXPECT_EQ(Probe::Scan(m)->GetFileCount(), 0u);
    CDialogAnswer exit(1);
    EXPECT_TRUE(m.CanBeColse());
    EXPECT_TRUE(exit.Says("退出程序"));
    EXPECT_FALSE(exit.Says("数据正在扫描中")) << "no scan was running";
    diskarb::SetMachineDiskCatalogs(nullptr);
}

TEST_F(CRecoveryManagerWidgetTest, CloseAfterADeepScanPointsToItsRecord)
{
    struct tagCase {
        const char* why;
        int answer;
        bool closes;
        bool opensFolder;
    };
    const tagCase kCases[] = {
        {"confirm exit", 1, true, false},
        {"open the folder", 0, false, true},
        {"title-bar close", 2, false, false},
    };
    const CRecordingOpener opener;
    CScopedEnv env;
    env.Set("TOLVAREC_URL_OPENER", opener.Script().c_str());
    // The image is offered as root only to an invoking user who may read it:
    // the opener's user comes in once the disk is scanned.
    ScanToResults(kModeDeep);
    opener.SetInvokingUser();
    CRecoveryManagerWidget& m = Manager();
    ASSERT_FALSE(Probe::Scan(m)->GetScanRecordFile().isEmpty());
    size_t runs = 0;    // the opener's runs so far
    size_t opened = 0;  // the lines they wrote
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CDialogAnswer answer(c.answer);
        EXPECT_EQ(m.CanBeColse(), c.closes);
        EXPECT_TRUE(answer.Says("本次扫描结果已帮您保存到本地，下次扫描同一磁盘时选择“确认复用”即可快速读取。"));
        if (c.opensFolder) ++runs;
        const std::vector<std::string> lines = opener.Lines(runs);
        EXPECT_EQ(lines.size() > opened, c.opensFolder);
        if (c.opensFolder) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), QUrl::fromLocalFile(GetScanRecordPath()).toEncoded().toStdString());
        }
        opened = lines.size();
        EXPECT_EQ(Probe::Current(m), Probe::kResults);
    }
}

// A record that failed to load was neither loaded nor saved: closing asks
// the exit question as every close on results does, but does not claim
// these results were kept.
TEST_F(CRecoveryManagerWidgetTest, CloseAfterARecordFailedToLoadSpeaksOfNoSavedRecord)
{
    const QString record = DeepRecord();
    ASSERT_FALSE(record.isEmpty());
    m_records << record;
    QFile whole(record);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    CTestFolder folder;
    const QString truncated = QString::fromStdString(folder.Write("cut.tvr", whole.readAll().left(64).toStdString()));
    CRecoveryManagerWidget& m = Manager();
    {
        CDialogAnswer caution(1, "无法读取保存的扫描记录");
        CDialogAnswer reminder(1, "未能从扫描记录中读取到任何数据");
        m.ImportScanData(truncated);
        ASSERT_TRUE(QTest::qWaitFor([&] { return caution.Seen(); }, 20000));
        ASSERT_TRUE(WaitForPage(m, Probe::kResults));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reminder.Seen(); }, 5000));
    }
    EXPECT_TRUE(Probe::Scan(m)->GetScanRecordFile().isEmpty()) << Probe::Scan(m)->GetScanRecordFile().toStdString();
    struct tagCase {
        const char* why;
        int answer;
        bool closes;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"title-bar close", CMessageDialog::ResultClosed, false},
        {"confirm exit", CMessageDialog::ResultOk, true},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CDialogAnswer exit(c.answer);
        EXPECT_EQ(m.CanBeColse(), c.closes);
        EXPECT_TRUE(exit.Says("退出程序")) << "the window closed without the exit question";
        EXPECT_FALSE(exit.Says("已帮您保存")) << "nothing was saved to point to";
    }
}

// Imports: ignored while a scan is in view, loaded with mode 4 otherwise.
// The results page's reminder tells a stopped scan and an unreadable record
// from a complete scan.
TEST_F(CRecoveryManagerWidgetTest, TheResultsReminderSaysHowTheScanEnded)
{
    enum eEnd { kStop, kShrink, kBadRecord };
    struct tagCase {
        const char* why;
        const char* reminder;
        eEnd end;
    };
    const tagCase kCases[] = {
        {"a deep scan the user stopped", "扫描已被停止，结果并不完整", kStop},
        // The scanning page said the source was lost: the results page says the same.
        {"a deep scan whose image was cut short", "扫描过程中扫描源已丢失，结果并不完整", kShrink},
        {"a record that could not be read", "未能从扫描记录中读取到任何数据", kBadRecord},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder folder;
        QString truncated;
        if (c.end == kBadRecord) {
            const QString record = DeepRecord();
            ASSERT_FALSE(record.isEmpty());
            m_records << record;
            QFile whole(record);
            ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
            const QByteArray bytes = whole.readAll();
            truncated =
                QString::fromStdString(folder.Write("truncated.tvr", bytes.left(bytes.size() / 2).toStdString()));
        }
        CRecoveryManagerWidget& m = Manager();
        CDialogAnswer reminder(1, c.reminder);
        CDialogAnswer complete(1, "数据扫描已完成");
        std::unique_ptr<CImageKeeper> image;
        std::unique_ptr<CDialogAnswer> lost;
        if (c.end == kBadRecord) {
            CDialogAnswer caution(1, "无法读取保存的扫描记录");
            m.ImportScanData(truncated);
            ASSERT_TRUE(QTest::qWaitFor([&] { return caution.Seen(); }, 20000));
        } else {
            CSmallReadWindows small;
            // The image is cut only once the scan has measured it and before
            // it carves: a loaded machine could otherwise finish the scan first.
            std::optional<CHeldDeepScans> held;
            if (c.end == kShrink) held.emplace();
            Probe::StartFresh(m, &m_rows, kModeDeep, ScanPageDiskRow(m_rows, 2, true));
            ASSERT_TRUE(WaitForScanRunning());
            CDataScanWidget* scan = Probe::Scan(m);
            if (c.end == kStop) {
                scan->slotPauseScan(false);
                CDialogAnswer stop(1);
                scan->slotStopScan(false);
                ASSERT_TRUE(stop.Seen());
            } else {
                ASSERT_TRUE(QTest::qWaitFor([] { return CHeldDeepScans::IsHolding(); }, 10000));
                image = std::make_unique<CImageKeeper>(s_disk->path);
                ASSERT_TRUE(image->Made());
                ASSERT_TRUE(image->CutTo(2ll * 1024 * 1024));
                lost = std::make_unique<CDialogAnswer>(1, "扫描源已丢失或变小");
                CHeldDeepScans::Release();
            }
        }
        ASSERT_TRUE(WaitForPage(m, Probe::kResults));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reminder.Seen() || complete.Seen(); }, 5000));
        EXPECT_TRUE(reminder.Seen()) << "no reminder said how it ended";
        EXPECT_FALSE(complete.Seen()) << "the reminder called it complete";
        if (lost) {
            EXPECT_TRUE(lost->Seen()) << "the scanning page did not say the source was lost";
        }
        KeepRecord();
        m_manager.reset();
        Settle();
    }
}

// A deep scan's record of the whole disk, taken on the drive page for a
// drive: it loads into the whole disk it scanned, never into a partition of
// that disk, whose files it would then show as that partition's.
TEST_F(CRecoveryManagerWidgetTest, ARecordTakenForADriveLoadsOnlyIntoTheDriveItScanned)
{
    const QString record = DeepRecord();
    ASSERT_FALSE(record.isEmpty());
    m_records << record;
    struct tagCase {
        const char* why;
        bool wholeDisk;
        bool loads;
    };
    const tagCase kCases[] = {
        {"a partition of the scanned disk", false, false},
        {"the scanned whole disk", true, true},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const int row = ScanPageDiskRow(m_rows, 2, c.wholeDisk);
        ASSERT_GE(row, 0);
        CRecoveryManagerWidget& m = Manager();
        CDialogAnswer caution(1, "无法读取保存的扫描记录");
        Probe::StartRecord(m, &m_rows, row, record);
        ASSERT_TRUE(WaitForPage(m, Probe::kResults));
        EXPECT_EQ(caution.Seen(), !c.loads);
        EXPECT_EQ(Probe::Scan(m)->GetFileCount() > 0, c.loads);
        m_manager.reset();
        Settle();
    }
}

TEST_F(CRecoveryManagerWidgetTest, ImportWhileAScanIsInViewIsIgnored)
{
    const QString record = DeepRecord();
    ASSERT_FALSE(record.isEmpty());
    m_records << record;
    const int row = ScanPageDiskRow(m_rows, 0, false);
    ASSERT_GE(row, 0);
    CRecoveryManagerWidget& m = Manager();
    Probe::StartFresh(m, &m_rows, kModeDeleted, row);
    CDataScanWidget* scan = Probe::Scan(m);
    m.ImportScanData(record);
    EXPECT_EQ(Probe::Scan(m), scan);
    EXPECT_EQ(Probe::RecoveryMode(m), kModeDeleted);
    EXPECT_TRUE(scan->GetScanRecordFile().isEmpty()) << "the record was not loaded";
}

TEST_F(CRecoveryManagerWidgetTest, ImportOnTheResultsPageLoadsTheRecordInMode4)
{
    const QString record = DeepRecord();
    ASSERT_FALSE(record.isEmpty());
    m_records << record;
    QuickScanToResults();
    CRecoveryManagerWidget& m = Manager();
    QPointer<QWidget> results = Probe::Results(m);
    QPointer<QWidget> scan = Probe::Scan(m);
    QPointer<QWidget> drive = Probe::Drive(m);
    QPointer<QWidget> fileTypes = Probe::Page(m, Probe::kFileType);
    m.ImportScanData(record);
    Settle();
    for (const QPointer<QWidget>& page : {results, scan, drive, fileTypes}) EXPECT_TRUE(page.isNull());
    EXPECT_EQ(Probe::Current(m), Probe::kScan);
    EXPECT_EQ(Probe::RecoveryMode(m), kModeLostPartition);
    EXPECT_EQ(Probe::Scan(m)->GetScanRecordFile(), record);
    ASSERT_TRUE(WaitForPage(m, Probe::kResults));

    // No drive page says what to rescan: the deep-scan codes change nothing.
    for (int code : {kDataReviewDeepScan, kDataReviewDiskScan}) {
        SCOPED_TRACE(code);
        QPointer<QWidget> shown = Probe::Results(m);
        m.slotDataReviewReturn(code);
        Settle();
        EXPECT_FALSE(shown.isNull());
        EXPECT_EQ(Probe::Current(m), Probe::kResults);
        EXPECT_FALSE(Probe::DeepRescan(m));
        EXPECT_NE(Probe::Scan(m), nullptr);
    }

    // The record exists: the exit question points to it.
    {
        CDialogAnswer answer(2);
        EXPECT_FALSE(m.CanBeColse());
        EXPECT_TRUE(answer.Says("本次扫描结果已帮您保存到本地，下次扫描同一磁盘时选择“确认复用”即可快速读取。"));
    }

    // Back from the loaded record: no drive page was left, a new one is shown.
    m.slotDataScanReturn(kDataScanBack);
    Settle();
    EXPECT_EQ(Probe::Current(m), Probe::kDrive);
    EXPECT_EQ(Probe::Scan(m), nullptr);
}

TEST_F(CRecoveryManagerWidgetTest, TeardownEndsARunningScanOrImport)
{
    const int row = ScanPageDiskRow(m_rows, 2, true);
    ASSERT_GE(row, 0);
    CRecoveryManagerWidget& m = Manager();
    CHeldDeepScans held;  // a small disk's scan could end before the first look
    Probe::StartFresh(m, &m_rows, kModeDeep, row);
    ASSERT_TRUE(WaitForScanRunning());
    // Let go while the teardown waits: the scan goes on only after the exit was asked.
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        CHeldDeepScans::Release();
    });
    m.Uninitialize();
    release.join();
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
    for (int i = 0; i < Probe::kPageCount; ++i)
        if (i != Probe::kHome && i != Probe::kRecommend)
            EXPECT_EQ(Probe::Page(m, static_cast<Probe::ePage>(i)), nullptr) << i;
    EXPECT_EQ(Probe::Current(m), Probe::kHome);
}

}  // namespace
