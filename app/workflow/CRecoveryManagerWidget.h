// The workflow page controller: holds every workflow page in one stack,
// creates each page when it is first needed and turns the code a page
// reports into the next page; answers whether the main window may close,
// imports a saved scan record and passes the results page's state on.
#pragma once

#include <QString>
#include <QWidget>

#include "WorkflowVocabulary.h"

class CDataReviewWidget;
class CDataScanWidget;
class CDriveSelectWidget;
class CFileTypeSelectWidget;
class CModeSelectWidget;
class CRecommendProductWidget;
class CScanSelectWidget;
class QListModelCommon;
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
    // What a drive page's GetSelectDriveInfo fills.
    struct tagDriveSelection {
        QListModelCommon* first = nullptr;
        QListModelCommon* second = nullptr;
        int row = -1;
        int fileSystem = 0;
        bool reset = false;
        int mode = kModeNone;
        QString driveName;
        bool reuse = false;
        QString recordPath;
    };

    void InnerCreateModeSelectWidget();
    void InnerCreateDriveSelectWidget();
    void InnerClearWidget();
    void InnerStartScan(QListModelCommon* first, QListModelCommon* second, int mode, int row, int fileSystem,
                        int fileTypeFilter, QString driveName, int startKind, QString recordPath);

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
    void LeaveRescanOfMissingDrive();
    int FileTypeFilter() const;
    static tagDriveSelection SelectionOf(CDriveSelectWidget& page, bool startFromPage);
    bool AskExitDuringScan();
    bool AskDeepScanBeforeExit();
    bool AskExitWithSavedRecord();

    QStackedWidget* m_pages = nullptr;
    CModeSelectWidget* m_modeSelectWidget = nullptr;
    CRecommendProductWidget* m_recommendWidget = nullptr;
    CFileTypeSelectWidget* m_fileTypeSelectWidget = nullptr;
    CDriveSelectWidget* m_driveSelectWidget = nullptr;
    CDataScanWidget* m_dataScanWidget = nullptr;
    CDataReviewWidget* m_dataReviewWidget = nullptr;
    CScanSelectWidget* m_scanSelectWidget = nullptr;
    CDriveSelectWidget* m_partionSelectWidget = nullptr;
    bool m_completeScanState = false;
    int m_scene = kSceneHome;
    int m_recoveryMode = kModeNone;
    bool m_deepRescan = false;

    friend class CRecoveryManagerWidgetProbe;
};
