/*
 * Drives the recovery workflow over a QStackedWidget of pages. Each page is created on first need,
 * its return signal connected to a slot here, and every slot turns a page's code into building,
 * showing or destroying pages. A scan's data runs from the drive page's selection, through a
 * ScanStart and InnerStartScan, into the scanning page. HandOverToResults then passes the scan's
 * trees to the results page, which keeps the scanning page alive. m_scene (home or wizard),
 * m_deepRescan and m_recoveryMode remember where a back leads and which exit question applies.
 */
#include "CRecoveryManagerWidget.h"

#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

#include "CAppServerGlobalSetting.h"
#include "CBaseModeWidget.h"
#include "CDataReviewWidget.h"
#include "CDataScanWidget.h"
#include "CDriveSelectWidget.h"
#include "CEngineTask.h"
#include "CFileTypeSelectWidget.h"
#include "CMessageDialog.h"
#include "CModeSelectWidget.h"
#include "CRecommendProductWidget.h"
#include "CScanSelectWidget.h"
#include "DriveGoneNotice.h"
#include "EngineScanCalls.h"
#include "EngineSetupCalls.h"
#include "Log4z.h"
#include "ScanRecordName.h"
#include "ScanRecordQuery.h"
#include "WorkflowVocabulary.h"
#include "urlopen/UrlOpener.h"

namespace {

// Used whenever no file-type page chose a filter: guide starts, rescans, lost-partition scans and
// loaded records.
constexpr int kAllFileTypes = CFileTypeSelectWidget::kAllFileTypes;

// The remote switches count only once their query has ended.
const CAppServerGlobalSetting* AnsweredSetting()
{
    CAppServerGlobalSetting* setting = CAppServerGlobalSetting::GetInstance();
    // A missing instance and an unanswered query both give null, so each caller's own default
    // applies; these defaults differ between callers.
    return setting && setting->NetwrokQueryIsComplete() ? setting : nullptr;
}

// Logs a slot's start and end; the controller repaints after every slot.
class CSlotTrace {
public:
    CSlotTrace(QWidget* widget, const char* slot, int code) : m_widget(widget), m_slot(slot)
    {
        Log4zFormat(kLog4zDebug, "%s %d: start", m_slot, code);
    }
    ~CSlotTrace()
    {
        Log4zFormat(kLog4zDebug, "%s: end", m_slot);
        // Repainting in the destructor covers every way out of a slot, early returns included.
        m_widget->update();
    }
    // Not copyable, so no copy can log a second end or repaint again.
    CSlotTrace(const CSlotTrace&) = delete;
    CSlotTrace& operator=(const CSlotTrace&) = delete;

private:
    QWidget* m_widget;
    const char* m_slot;
};

// How the scan behind the results ended, as the results page tells it: the
// scanning page's end, told in the results page's words.
CDataReviewWidget::eScanEnd ScanEndOf(const CDataScanWidget& scan)
{
    // A failed load is checked first, ahead of any end the engine reported.
    if (scan.LoadFailed()) return CDataReviewWidget::eScanEnd::NothingLoaded;
    const std::optional<CEngineTask::eEnd> end = scan.ScanEnd();
    // A loaded record was whole when it was saved.
    if (!end || *end == CEngineTask::eEnd::Finished) return CDataReviewWidget::eScanEnd::Complete;
    if (*end == CEngineTask::eEnd::SourceLost) return CDataReviewWidget::eScanEnd::SourceLost;
    // Every other end value reads as stopped.
    return CDataReviewWidget::eScanEnd::Stopped;
}

// Takes a page out of the stack, lets it leave and has Qt delete it.
template <class Page, class Leave>
void DestroyPage(QStackedWidget* stack, Page*& page, Leave leave)
{
    if (!page) return;
    // The page leaves the stack before its leave step runs. deleteLater defers the deletion until
    // control is back in the event loop, so a slot reached from that page's own signal can still
    // return through it.
    stack->removeWidget(page);
    leave(*page);
    page->deleteLater();
    // The caller's pointer is nulled through the reference, so a second call is a no-op and the
    // create functions build anew.
    page = nullptr;
}

// Pages delete themselves when closed.
template <class Page>
void ClosePage(QStackedWidget* stack, Page*& page)
{
    if (!page) return;
    stack->removeWidget(page);
    // Unlike DestroyPage, no leave step runs before close.
    page->close();
    page = nullptr;
}

}  // namespace

CRecoveryManagerWidget::CRecoveryManagerWidget(QWidget* parent) : QWidget(parent), m_pages(new QStackedWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    CAppServerGlobalSetting* setting = CAppServerGlobalSetting::GetInstance();
    // Fragment merge is set in the engine before any page exists; it is off when there is no
    // setting.
    EngineLink::SetFragmentMerge(setting && setting->m_bFragmentMerge);
    // No setting, or scene mode on, opens the mode page in the home scene; otherwise the wizard's
    // drive page comes first.
    if (!setting || setting->m_bSceneMode) {
        m_scene = kSceneHome;
        InnerCreateModeSelectWidget();
    } else {
        m_scene = kSceneWizard;
        InnerCreateDriveSelectWidget();
    }
    layout->setContentsMargins(10, 0, 10, 40);
    // The setting is told the chosen scene: true for home.
    if (setting) setting->SetSceneState(m_scene == kSceneHome);
}

CRecoveryManagerWidget::~CRecoveryManagerWidget() { Uninitialize(); }

void CRecoveryManagerWidget::Uninitialize()
{
    // The results page lets go of the scan's trees before the scanning page
    // frees them, and the scan ends before the drive page frees the lists it reads.
    DestroyResultsPage();
    DestroyScanPage();
    // Results and scanning pages are already null here, so InnerClearWidget only removes the drive
    // page and closes the remaining ones.
    InnerClearWidget();
}

void CRecoveryManagerWidget::ShowPage(QWidget* page)
{
    // Adding only when absent lets any slot show a page, whether or not it is in the stack. This
    // is how a page taken out by ShowResultsPage can come back.
    if (m_pages->indexOf(page) < 0) m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
}

void CRecoveryManagerWidget::DestroyDrivePage()
{
    DestroyPage(m_pages, m_driveSelectWidget, [](CDriveSelectWidget& page) { page.Uninitialize(true); });
}

void CRecoveryManagerWidget::DestroyScanPage()
{
    DestroyPage(m_pages, m_dataScanWidget, [](CDataScanWidget& page) { page.Uninitialize(true); });
}

void CRecoveryManagerWidget::DestroyResultsPage()
{
    DestroyPage(m_pages, m_dataReviewWidget, [](CDataReviewWidget& page) { page.Uninitialize(); });
}

void CRecoveryManagerWidget::DestroyScanSelectPage()
{
    // The scan-select page gets no leave step before deletion.
    DestroyPage(m_pages, m_scanSelectWidget, [](CScanSelectWidget&) {});
}

void CRecoveryManagerWidget::InnerCreateModeSelectWidget()
{
    if (!m_modeSelectWidget) {
        // A new mode page resets the remembered mode; an existing one is only initialized and
        // shown again.
        m_recoveryMode = kModeNone;
        m_modeSelectWidget = new CModeSelectWidget(this);
        connect(m_modeSelectWidget, &CModeSelectWidget::signalModeSelectReturn, this,
                &CRecoveryManagerWidget::slotModeSelectReturn);
        m_pages->addWidget(m_modeSelectWidget);
    }
    m_modeSelectWidget->Initialize();
    ShowPage(m_modeSelectWidget);
}

CDriveSelectWidget* CRecoveryManagerWidget::NewDrivePage(int mode, int scene, bool fileTypePageFirst, bool rescan)
{
    // Both the drive-select and the guide signals are connected, so one page type serves the home
    // scene and the wizard. The page is added but not shown; callers set it up first.
    auto* page = new CDriveSelectWidget(this, mode, scene, fileTypePageFirst, rescan, -1);
    connect(page, &CDriveSelectWidget::signalDriveSelectReturn, this, &CRecoveryManagerWidget::slotDriveSelectReturn);
    connect(page, &CDriveSelectWidget::signalGuidModeReturn, this, &CRecoveryManagerWidget::slotGuideModeReturn);
    m_pages->addWidget(page);
    return page;
}

void CRecoveryManagerWidget::InnerCreateDriveSelectWidget()
{
    if (!m_driveSelectWidget) {
        m_recoveryMode = kModeNone;
        // In the home scene the mode page's choice sets the mode. In the wizard, or with no mode
        // page, the mode is deleted files.
        const int mode =
            m_scene == kSceneHome && m_modeSelectWidget ? m_modeSelectWidget->GetRecoveryMode() : kModeDeleted;
        const CAppServerGlobalSetting* setting = AnsweredSetting();
        // The file-type page counts as first only when the remote query has answered with its
        // switch on.
        m_driveSelectWidget = NewDrivePage(mode, m_scene, setting && setting->m_bFileTypeSwitch, false);
    }
    // A reused page is reset with Uninitialize(false) before Initialize, so the same call works
    // for new and kept pages.
    m_driveSelectWidget->Uninitialize(false);
    m_driveSelectWidget->Initialize();
    m_driveSelectWidget->SetCompleteScanState(m_completeScanState);
    ShowPage(m_driveSelectWidget);
    // The file-type page, if any, is let go once the drive page is in view.
    if (m_fileTypeSelectWidget) m_fileTypeSelectWidget->Uninitialize();
}

void CRecoveryManagerWidget::InnerClearWidget()
{
    DestroyResultsPage();
    DestroyDrivePage();
    DestroyScanPage();
    // These three pages are closed rather than put through a leave step. The lost-partition page
    // goes here too, so the next lost-partition entry builds it anew.
    ClosePage(m_pages, m_fileTypeSelectWidget);
    ClosePage(m_pages, m_scanSelectWidget);
    ClosePage(m_pages, m_partitionSelectWidget);
}

void CRecoveryManagerWidget::InnerStartScan(const ScanStart& start)
{
    if (!m_dataScanWidget) {
        m_dataScanWidget = new CDataScanWidget(this);
        connect(m_dataScanWidget, &CDataScanWidget::signalDataScanReturn, this,
                &CRecoveryManagerWidget::slotDataScanReturn);
        connect(m_dataScanWidget, &CDataScanWidget::signalShowMainWindow, this,
                &CRecoveryManagerWidget::slotShowMainWindow);
        m_pages->addWidget(m_dataScanWidget);
    }
    // In view before it starts: a start that finds its drive gone leaves the
    // page at once, through a question, and nothing may show it after that.
    ShowPage(m_dataScanWidget);
    const int mode = start.mode;
    // CanBeColse reads this mode to pick its exit question.
    m_recoveryMode = mode;
    // There are three kinds of start. A record start loads a saved record into the scanning page.
    // A rescan start rebuilds the drive page, which reports its own start later. A fresh start
    // begins scanning the chosen drive at once.
    if (start.kind == kStartRecord) {
        // The drive list goes with its page: the record's drive is kept first.
        EngineLink::ChooseRecordDrive(start.drive.partitions, start.drive.row);
        DestroyDrivePage();
        QString recordPath = start.recordPath;
        m_dataScanWidget->Initialize(recordPath);
    } else if (start.kind == kStartRescan) {
        // The rebuilt page finds the remembered drive again and reports code 4 by itself.
        tagSCAN_DISK_INFORMATION drive{};
        // The drive's information is read from the old page at the start's row before that page
        // goes; with no drive page it stays zeroed.
        if (m_driveSelectWidget) m_driveSelectWidget->GetScanDiskInfo(drive, start.drive.row);
        DestroyDrivePage();
        // The rebuilt page always uses the home scene and no file-type page. A whole-disk rescan
        // is built in deep mode, and its whole-disk flag goes to SetResetDriveInfo instead.
        m_driveSelectWidget = NewDrivePage(mode == kModeWholeDiskRescan ? kModeDeep : mode, kSceneHome, false, true);
        m_driveSelectWidget->Uninitialize(false);
        m_driveSelectWidget->SetResetDriveInfo(drive, start.drive.fileSystem, true, mode == kModeWholeDiskRescan);
        m_driveSelectWidget->Initialize();
    } else if (start.kind == kStartFresh) {
        // Uninitialize(false), not the true of DestroyDrivePage: the page stays in the stack for a
        // back from the scan.
        if (m_driveSelectWidget) m_driveSelectWidget->Uninitialize(false);
        m_dataScanWidget->Initialize(mode, start.drive, start.fileTypes);
    }
}

CDriveSelectWidget::tagSelection CRecoveryManagerWidget::SelectionOf(CDriveSelectWidget& page)
{
    CDriveSelectWidget::tagSelection selection;
    page.FillSelection(selection);
    return selection;
}

CRecoveryManagerWidget::ScanStart CRecoveryManagerWidget::StartOf(const CDriveSelectWidget::tagSelection& selection,
                                                                  int fileTypes)
{
    // A selection that uses a record becomes a record start and any other a fresh start; rescan
    // starts are built only by the slots that need them.
    return ScanStart{selection.drive, selection.mode, fileTypes, selection.useRecord ? kStartRecord : kStartFresh,
                     selection.recordPath};
}

int CRecoveryManagerWidget::FileTypeFilter() const
{
    // With no file-type page, every file type is searched.
    return m_fileTypeSelectWidget ? m_fileTypeSelectWidget->GetFileFilterType() : kAllFileTypes;
}

void CRecoveryManagerWidget::ShowRecommendPage()
{
    if (!m_recommendWidget) {
        m_recommendWidget = new CRecommendProductWidget(this);
        connect(m_recommendWidget, &CRecommendProductWidget::signalRecommendationReturn, this,
                &CRecoveryManagerWidget::slotRecommendationReturn);
        m_pages->addWidget(m_recommendWidget);
    }
    // Initialize runs on every showing so the tiles choose their buttons again; the mode page is
    // let go once this page is in view.
    m_recommendWidget->Initialize();
    ShowPage(m_recommendWidget);
    if (m_modeSelectWidget) m_modeSelectWidget->Uninitialize();
}

void CRecoveryManagerWidget::slotModeSelectReturn(int code)
{
    const CSlotTrace trace(this, "slotModeSelectReturn", code);
    if (code == kModeSelectPhone) {
        ShowRecommendPage();
    } else if (code == kModeSelectTile) {
        const CAppServerGlobalSetting* setting = AnsweredSetting();
        // With no answered setting the file-type page is shown. InnerCreateDriveSelectWidget takes
        // the opposite default and skips it.
        if (!setting || setting->m_bFileTypeSwitch) {
            if (!m_fileTypeSelectWidget) {
                m_fileTypeSelectWidget = new CFileTypeSelectWidget(this);
                connect(m_fileTypeSelectWidget, &CFileTypeSelectWidget::signalFileTypeSelectReturn, this,
                        &CRecoveryManagerWidget::slotFileTypeSelectReturn);
            }
            // Shown without Initialize here; Initialize runs when a drive page sends the user back
            // to it.
            ShowPage(m_fileTypeSelectWidget);
        } else {
            InnerCreateDriveSelectWidget();
        }
        if (m_modeSelectWidget) m_modeSelectWidget->Uninitialize();
    } else if (code == kModeSelectWizard) {
        // The scene switches before the drive page is built, so a new page gets the wizard scene
        // and the deleted-files mode.
        m_scene = kSceneWizard;
        InnerCreateDriveSelectWidget();
        if (m_modeSelectWidget) m_modeSelectWidget->Uninitialize();
    }
}

void CRecoveryManagerWidget::slotRecommendationReturn(int code)
{
    const CSlotTrace trace(this, "slotRecommendationReturn", code);
    // Codes other than back are ignored; the trace still logs and repaints.
    if (code != kRecommendationBack) return;
    // Back leads to the drive page in the wizard and to the mode page in the home scene.
    if (m_scene == kSceneWizard) {
        InnerCreateDriveSelectWidget();
    } else if (m_modeSelectWidget) {
        m_modeSelectWidget->Initialize();
        ShowPage(m_modeSelectWidget);
    }
    if (m_recommendWidget) m_recommendWidget->Uninitialize();
}

void CRecoveryManagerWidget::slotFileTypeSelectReturn(int code)
{
    const CSlotTrace trace(this, "slotFileTypeSelectReturn", code);
    if (code == kFileTypeSelectNext) {
        InnerCreateDriveSelectWidget();
    } else if (code == kFileTypeSelectBack) {
        // Back clears every page, the file-type page included, before the mode page shows again.
        InnerClearWidget();
        InnerCreateModeSelectWidget();
    }
}

void CRecoveryManagerWidget::slotDriveSelectReturn(int code)
{
    const CSlotTrace trace(this, "slotDriveSelectReturn", code);
    // A code that arrives while no drive page is held does nothing.
    if (!m_driveSelectWidget) return;
    if (code == kDriveSelectHome) {
        // The mode page is in view before the clear removes the drive page, so the stack does not
        // show some other page that happens to remain.
        InnerCreateModeSelectWidget();
        InnerClearWidget();
    } else if (code == kDriveSelectBackToFileType) {
        if (m_fileTypeSelectWidget) {
            m_fileTypeSelectWidget->Initialize();
            ShowPage(m_fileTypeSelectWidget);
        }
        // The drive page is let go only after the file-type page is in view; it stays in the stack
        // for the next Next.
        m_driveSelectWidget->Uninitialize(false);
    } else if (code == kDriveSelectStart) {
        const CDriveSelectWidget::tagSelection s = SelectionOf(*m_driveSelectWidget);
        if (s.rescan) {
            // A rebuilt page: the scanning page waits in view for its drive;
            // this start hands no file system on.
            DriveChoice drive = s.drive;
            drive.fileSystem = 0;
            // If the scanning page has gone meanwhile, nothing starts.
            if (m_dataScanWidget) m_dataScanWidget->Initialize(s.mode, drive, FileTypeFilter());
        } else {
            InnerStartScan(StartOf(s, FileTypeFilter()));
        }
    } else if (code == kDriveSelectRescanGone) {
        // No loss kind is passed, so LeaveForMissingDrive takes its default.
        LeaveForMissingDrive();
    } else if (code == kDriveSelectDeepRecovery) {
        // The old page goes and the mode page's mode becomes deep. In the home scene the new page
        // takes that mode; in the wizard, or with no mode page, it still gets deleted files.
        DestroyDrivePage();
        if (m_modeSelectWidget) m_modeSelectWidget->SetRecoveryMode(kModeDeep);
        InnerCreateDriveSelectWidget();
    }
}

void CRecoveryManagerWidget::slotGuideModeReturn(int code)
{
    const CSlotTrace trace(this, "slotGuideModeReturn", code);
    if (code == kGuideModePhone) {
        ShowRecommendPage();
    } else if (code == kGuideModeStart) {
        if (!m_driveSelectWidget) return;
        // A guide start is no deep rescan, so a back from its scan does not lead to the mode page.
        m_deepRescan = false;
        InnerStartScan(StartOf(SelectionOf(*m_driveSelectWidget), kAllFileTypes));
    } else if (code == kGuideModeHomeScene) {
        m_scene = kSceneHome;
        InnerCreateModeSelectWidget();
        // Same order as the home code of the drive page: the mode page is in view before the
        // clear.
        InnerClearWidget();
    } else if (code == kGuideModeScanKind) {
        // Any earlier scan-select page goes first, so each entry asks afresh.
        DestroyScanSelectPage();
        m_scanSelectWidget = new CScanSelectWidget(this);
        connect(m_scanSelectWidget, &CScanSelectWidget::signalScanSelectReturn, this,
                &CRecoveryManagerWidget::slotScanSelectReturn);
        m_scanSelectWidget->Initialize();
        ShowPage(m_scanSelectWidget);
        // The drive page is let go once the question is in view, but is kept: the scan-select slot
        // needs it.
        if (m_driveSelectWidget) m_driveSelectWidget->Uninitialize(false);
    } else if (code == kGuideModeLostPartition) {
        if (!m_partitionSelectWidget) {
            // The lost-partition page is a separate drive page, apart from m_driveSelectWidget and
            // answered through signalPartionModeReturn. It is reset with Uninitialize(true) on
            // each entry and added to the stack by ShowPage.
            m_partitionSelectWidget = new CDriveSelectWidget(this, kModeLostPartition, kSceneWizard, false, false, -1);
            connect(m_partitionSelectWidget, &CDriveSelectWidget::signalPartionModeReturn, this,
                    &CRecoveryManagerWidget::slotPartionScanReturn);
        }
        m_partitionSelectWidget->Uninitialize(true);
        m_partitionSelectWidget->Initialize();
        ShowPage(m_partitionSelectWidget);
    }
}

void CRecoveryManagerWidget::slotScanSelectReturn(int code)
{
    const CSlotTrace trace(this, "slotScanSelectReturn", code);
    // Both pages are needed: the scan-select page for file system and mode, the drive page for the
    // drive.
    if (!m_scanSelectWidget || !m_driveSelectWidget) return;
    if (code == kScanSelectBack) {
        m_driveSelectWidget->Initialize();
        ShowPage(m_driveSelectWidget);
        DestroyScanSelectPage();
    } else if (code == kScanSelectStart) {
        m_deepRescan = false;
        // A negative value returns without starting anything.
        const int fileSystem = m_scanSelectWidget->GetFileSystemType();
        // The question may have run long enough for the pages to change under it.
        if (fileSystem < 0 || !m_scanSelectWidget || !m_driveSelectWidget) return;
        // A rescan start: InnerStartScan rebuilds the drive page for it, and the scan begins when
        // that page reports its start.
        ScanStart start{SelectionOf(*m_driveSelectWidget).drive, -1, kAllFileTypes, kStartRescan, QString()};
        start.drive.fileSystem = fileSystem;
        start.mode = m_scanSelectWidget->GetRecoveryMode();
        // Destroyed only after both values have been read from it.
        DestroyScanSelectPage();
        InnerStartScan(start);
    }
}

void CRecoveryManagerWidget::slotPartionScanReturn(int code)
{
    const CSlotTrace trace(this, "slotPartionScanReturn", code);
    if (code == kPartitionModeStart && m_partitionSelectWidget) {
        const DriveChoice drive = SelectionOf(*m_partitionSelectWidget).drive;
        // A lost-partition scan always starts fresh with every file type, whatever record the page
        // might offer.
        InnerStartScan(ScanStart{drive, kModeLostPartition, kAllFileTypes, kStartFresh, QString()});
    } else if (code == kPartitionModeBack) {
        // Back leads to the wizard's drive page after the main drive page drops its lists; the
        // lost-partition page stays in the stack.
        if (m_driveSelectWidget) m_driveSelectWidget->Uninitialize(true);
        m_scene = kSceneWizard;
        InnerCreateDriveSelectWidget();
        if (m_modeSelectWidget) m_modeSelectWidget->Uninitialize();
    }
}

void CRecoveryManagerWidget::slotDataScanReturn(int code)
{
    const CSlotTrace trace(this, "slotDataScanReturn", code);
    if (code == kDataScanResults) {
        HandOverToResults();
    } else if (code == kDataScanDriveGone) {
        // Read before DestroyScanPage, after which the page is gone.
        const bool silent = m_dataScanWidget && m_dataScanWidget->RefusedSilentDrive();
        DestroyScanPage();
        LeaveForMissingDrive(silent ? eDriveLoss::Silent : eDriveLoss::Gone);
    } else if (code == kDataScanBack) {
        DestroyScanPage();
        // Back from a scan has four cases, tried in order. The wizard gets a new drive page; a
        // deep rescan goes to the mode page and clears its flag. Otherwise an existing drive page
        // is reset and shown, and if none exists a new one is built.
        if (m_scene == kSceneWizard) {
            InnerClearWidget();
            InnerCreateDriveSelectWidget();
        } else if (m_deepRescan) {
            InnerClearWidget();
            InnerCreateModeSelectWidget();
            m_deepRescan = false;
        } else if (m_driveSelectWidget) {
            m_driveSelectWidget->Uninitialize(true);
            m_driveSelectWidget->Initialize();
            m_driveSelectWidget->SetCompleteScanState(m_completeScanState);
            ShowPage(m_driveSelectWidget);
        } else {
            // A loaded record left no drive page behind.
            InnerCreateDriveSelectWidget();
        }
    }
}

void CRecoveryManagerWidget::HandOverToResults()
{
    if (!m_dataScanWidget) return;
    if (!m_dataReviewWidget) {
        m_dataReviewWidget = new CDataReviewWidget(this);
        connect(m_dataReviewWidget, &CDataReviewWidget::signalDataReviewReturn, this,
                &CRecoveryManagerWidget::slotDataReviewReturn);
        connect(m_dataReviewWidget, &CDataReviewWidget::signalDataReviewStateUpdate, this,
                &CRecoveryManagerWidget::slotDataReviewStatesUpdate);
        m_pages->addWidget(m_dataReviewWidget);
    }
    CDataScanWidget& scan = *m_dataScanWidget;
    // Read first, before the scanning page is disabled and uninitialized.
    const bool skipScanPage = scan.InnerIsSkipDataView();
    scan.DisableScanButtons();
    const CAppServerGlobalSetting* setting = AnsweredSetting();
    // The file-type tree is the default view unless an answered setting turns it off.
    const bool treeMode = !setting || setting->m_bFileTypeTreeDefault;
    m_dataReviewWidget->SetScanEnd(ScanEndOf(scan));
    // Set only when a drive page exists; a record start destroys it.
    if (m_driveSelectWidget) m_dataReviewWidget->SetRecordFit(m_driveSelectWidget->RecordFitOfChoice());
    m_dataReviewWidget->SetSavedRecord(!scan.GetScanRecordFile().isEmpty());
    m_dataReviewWidget->Initialize(scan.GetScanType(), scan.GetTotalSize(), scan.GetFileCount(), scan.GetPathTree(),
                                   scan.GetFileTypeTree(), scan.GetDeleteTree(), m_scene, treeMode, scan.GetMediaFlag(),
                                   scan.GetDriveName());
    // The scanning page stays in view only while the results page goes on by itself.
    if (skipScanPage || !m_dataReviewWidget->LeavesByItself()) ShowResultsPage();
    // Uninitialize(false), not the true of DestroyScanPage: the page stays alive because the
    // results page holds its trees.
    scan.Uninitialize(false);
}

void CRecoveryManagerWidget::ShowResultsPage()
{
    if (!m_dataReviewWidget) return;
    // The scanning page leaves the stack but stays alive and held, its trees still in use;
    // DestroyScanPage deletes it later.
    if (m_dataScanWidget) m_pages->removeWidget(m_dataScanWidget);
    ShowPage(m_dataReviewWidget);
}

void CRecoveryManagerWidget::slotDataReviewReturn(int code)
{
    const CSlotTrace trace(this, "slotDataReviewReturn", code);
    if (code == kDataReviewHome) {
        InnerClearWidget();
        InnerCreateModeSelectWidget();
    } else if (code == kDataReviewWizard) {
        InnerClearWidget();
        InnerCreateDriveSelectWidget();
    } else if (code == kDataReviewDeepScan || code == kDataReviewDiskScan) {
        StartDeepRescan(code);
    } else if (code == kDataReviewStay) {
        // Stay shows the results page, first taking the scanning page out of the stack if it is
        // still there.
        ShowResultsPage();
    }
}

void CRecoveryManagerWidget::StartDeepRescan(int code)
{
    // After a loaded record no drive page says what to rescan: the user stays
    // on the results page.
    if (!m_driveSelectWidget) {
        ShowResultsPage();
        return;
    }
    // Marks the coming scan, so a back from it returns to the mode page.
    m_deepRescan = true;
    bool reuse = false;
    QString recordPath;
    if (m_dataReviewWidget) {
        // The results page says whether its record is reused and where it is. That page goes
        // first, then the scanning page whose trees it holds.
        m_dataReviewWidget->GetLoadDataResult(reuse, recordPath);
        DestroyResultsPage();
    }
    DestroyScanPage();
    // A review disk-scan becomes a whole-disk rescan and a review deep-scan a deep one; a reused
    // record turns either into a record start instead.
    ScanStart start{SelectionOf(*m_driveSelectWidget).drive,
                    code == kDataReviewDiskScan ? kModeWholeDiskRescan : kModeDeep, kAllFileTypes,
                    reuse ? kStartRecord : kStartRescan, recordPath};
    // The file system is cleared, as in the start from a rebuilt drive page.
    start.drive.fileSystem = 0;
    InnerStartScan(start);
}

void CRecoveryManagerWidget::LeaveForMissingDrive(eDriveLoss loss)
{
    // A scan or rescan found its drive gone and read nothing: the user
    // chooses again on the drive page of the scene, the results a rescan
    // started from having been let go before it began.
    m_deepRescan = false;
    InnerClearWidget();
    // No drive is chosen for the user: not even one at the gone drive's place.
    CBaseModeWidget::ForgetLastChoice();
    InnerCreateDriveSelectWidget();
    // Told after the drive page is in view, so the notice appears over the page where the user
    // chooses again.
    TellDriveGone(this, loss);
}

void CRecoveryManagerWidget::slotDataReviewStatesUpdate(int state)
{
    const CSlotTrace trace(this, "slotDataReviewStatesUpdate", state);
    emit signalPageStateUpdate(state);
}

void CRecoveryManagerWidget::slotShowMainWindow()
{
    QWidget* window = parentWidget();
    if (!window) return;
    // Minimized is cleared and active is set; the other state flags are kept.
    window->setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
}

void CRecoveryManagerWidget::ImportScanData(QString recordPath)
{
    // Ignored while the scanning page is in view. Otherwise every page is cleared and the record
    // loads as a lost-partition start with an empty drive choice.
    if (m_dataScanWidget && m_pages->currentWidget() == m_dataScanWidget) return;
    InnerClearWidget();
    InnerStartScan(ScanStart{DriveChoice(), kModeLostPartition, kAllFileTypes, kStartRecord, recordPath});
}

bool CRecoveryManagerWidget::CanBeColse()
{
    QWidget* current = m_pages->currentWidget();
    if (m_dataScanWidget && current == m_dataScanWidget) {
        // During a running scan the user is asked first; a no keeps the window open.
        if (m_dataScanWidget->IsScanning() && !AskExitDuringScan()) return false;
        // No engine task may outlive the pages it fills.
        Uninitialize();
        return true;
    }
    if (m_dataReviewWidget && current == m_dataReviewWidget) {
        // Modes whose value lies from kModeDeleted to kModeRecycleBin are offered a deep scan
        // instead of closing.
        if (m_recoveryMode >= kModeDeleted && m_recoveryMode <= kModeRecycleBin) return AskDeepScanBeforeExit();
        // Lost-partition scans and records that failed to load leave no
        // record, and a scan that was not whole leaves none that is ever
        // offered again: the question stays, without the line about reuse.
        return AskExitWithSavedRecord(m_dataScanWidget && IsWholeScanRecordName(m_dataScanWidget->GetScanRecordFile()));
    }
    // Any other page closes without a question.
    return true;
}

bool CRecoveryManagerWidget::AskExitDuringScan()
{
    CMessageDialog dialog(
        this, MESSAGE_TYPE_WARNING, QStringLiteral("退出程序"),
        QStringLiteral("数据正在扫描中，退出后扫描结果不会保留，确定要退出吗？数据丢失越早恢复效果越好！"), QString(),
        QString(), true);
    // The dialog lives on the stack, so it must not delete itself on close.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    // A scan that ends while the question is open was kept: the question no
    // longer stands, and the user stays with the results.
    connect(m_dataScanWidget, &CDataScanWidget::signalDataScanReturn, &dialog,
            [&dialog] { dialog.done(CMessageDialog::ResultClosed); });
    // Only OK allows the exit; being closed by the scan's end counts as no.
    return dialog.exec() == CMessageDialog::ResultOk;
}

bool CRecoveryManagerWidget::AskDeepScanBeforeExit()
{
    CMessageDialog dialog(
        this, MESSAGE_TYPE_WARNING, QStringLiteral("没找到需要的数据么？"),
        QStringLiteral("我们还可以进行深度扫描，这样能找到更多复杂环境下丢失的数据，建议马上进行深度扫描。"),
        QStringLiteral("深度扫描"), QStringLiteral("关闭软件"), true);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    const int answer = dialog.exec();
    // Cancel lets the window close.
    if (answer == CMessageDialog::ResultCancel) return true;
    // OK starts a deep scan unless SetDataScanResult returns true; every answer but cancel keeps
    // the window open.
    if (answer == CMessageDialog::ResultOk && m_dataReviewWidget && !m_dataReviewWidget->SetDataScanResult())
        slotDataReviewReturn(kDataReviewDeepScan);
    return false;
}

bool CRecoveryManagerWidget::AskExitWithSavedRecord(bool saved)
{
    CMessageDialog dialog(
        this, MESSAGE_TYPE_WARNING, QStringLiteral("退出程序"),
        saved ? QStringLiteral("本次扫描结果已帮您保存到本地，下次扫描同一磁盘时选择“确认复用”即可快速读取。")
              : QString(),
        QStringLiteral("确认退出"), QStringLiteral("打开存放位置"), true);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.SetCancelButtonFixedSize(100, 24);
    const int answer = dialog.exec();
    // OK allows the exit. Cancel opens the folder of saved records and keeps the window open, as
    // any other answer does.
    if (answer == CMessageDialog::ResultOk) return true;
    if (answer == CMessageDialog::ResultCancel)
        urlopen::CUrlOpener().Open(QUrl::fromLocalFile(GetScanRecordPath()).toEncoded().toStdString());
    return false;
}
