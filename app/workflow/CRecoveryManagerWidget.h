// The workflow page controller: holds every workflow page in one stack,
// creates each page when it is first needed and turns the code a page
// reports into the next page; answers whether the main window may close,
// imports a saved scan record and passes the results page's state on.
#pragma once

#include <QString>
#include <QWidget>

#include "CDriveSelectWidget.h"
#include "DriveChoice.h"
#include "DriveGoneNotice.h"
#include "WorkflowVocabulary.h"

class CDataReviewWidget;
class CDataScanWidget;
class CFileTypeSelectWidget;
class CModeSelectWidget;
class CRecommendProductWidget;
class CScanSelectWidget;
class QStackedWidget;

class CRecoveryManagerWidget : public QWidget {
    Q_OBJECT
public:
    explicit CRecoveryManagerWidget(QWidget* parent);
    ~CRecoveryManagerWidget() override;

    // Asked before the main window closes; false keeps it open.
    bool CanBeColse();
    // Loads a saved scan record in recovery mode 4, unless a scan is in view.
    void ImportScanData(QString recordPath);
    // Ends a running scan or import and destroys every page but the home
    // and recommendation pages; the main window calls it before it goes.
    void Uninitialize();

signals:
    void signalPageStateUpdate(int state);

public slots:
    void slotModeSelectReturn(int code);
    void slotRecommendationReturn(int code);
    void slotFileTypeSelectReturn(int code);
    void slotDriveSelectReturn(int code);
    void slotDataScanReturn(int code);
    void slotDataReviewReturn(int code);
    void slotDataReviewStatesUpdate(int state);
    void slotShowMainWindow();
    void slotScanSelectReturn(int code);
    void slotGuideModeReturn(int code);
    void slotPartionScanReturn(int code);

private:
    // How a scan starts: fresh on the scanning page, through a drive page
    // rebuilt to find the scanned partition again, or from a saved record.
    enum eStartKind : int { kStartFresh = 0, kStartRescan = 1, kStartRecord = 2 };
    struct ScanStart {
        DriveChoice drive;
        int mode = kModeNone;
        int fileTypes = 0;
        eStartKind kind = kStartFresh;
        QString recordPath;
    };

    void InnerCreateModeSelectWidget();
    void InnerCreateDriveSelectWidget();
    void InnerClearWidget();
    void InnerStartScan(const ScanStart& start);

    CDriveSelectWidget* NewDrivePage(int mode, int scene, bool fileTypePageFirst, bool rescan);
    void ShowPage(QWidget* page);
    void DestroyDrivePage();
    void DestroyScanPage();
    void DestroyResultsPage();
    void DestroyScanSelectPage();
    void ShowRecommendPage();
    void HandOverToResults();
    // The results page in view in place of the scanning page.
    void ShowResultsPage();
    void StartDeepRescan(int code);
    // A rescan whose partition is no longer listed: says so and shows a new drive page.
    void LeaveForMissingDrive(eDriveLoss loss = eDriveLoss::Gone);
    int FileTypeFilter() const;
    static CDriveSelectWidget::tagSelection SelectionOf(CDriveSelectWidget& page);
    // The start a drive page's selection asks for: its record when the user chose one.
    static ScanStart StartOf(const CDriveSelectWidget::tagSelection& selection, int fileTypes);
    bool AskExitDuringScan();
    bool AskDeepScanBeforeExit();
    // The exit question on the results of a deep scan or a loaded record;
    // saved: it says where the scan's record was kept.
    bool AskExitWithSavedRecord(bool saved);

    QStackedWidget* m_pages = nullptr;
    CModeSelectWidget* m_modeSelectWidget = nullptr;
    CRecommendProductWidget* m_recommendWidget = nullptr;
    CFileTypeSelectWidget* m_fileTypeSelectWidget = nullptr;
    CDriveSelectWidget* m_driveSelectWidget = nullptr;
    CDataScanWidget* m_dataScanWidget = nullptr;
    CDataReviewWidget* m_dataReviewWidget = nullptr;
    CScanSelectWidget* m_scanSelectWidget = nullptr;
    CDriveSelectWidget* m_partitionSelectWidget = nullptr;
    bool m_completeScanState = false;
    int m_scene = kSceneHome;
    int m_recoveryMode = kModeNone;
    bool m_deepRescan = false;

    friend class CRecoveryManagerWidgetProbe;
};
