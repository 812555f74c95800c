// The scanning page: runs one scan of a partition or disk, or loads one saved
// scan record, shows its progress and read-health tips, lets the user pause,
// continue and stop, names the record of deep scans and hands the filled
// result models to the results page (code 5), or leaves without them (3,
// or 12 when the chosen drive is gone).
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "CEngineTask.h"
#include "CRecoveryBaseWidget.h"
#include "CScanReadHealth.h"
#include "DriveChoice.h"
#include "EngineScanCalls.h"
#include "WorkflowVocabulary.h"

class CIconTextButton;
class CListingWait;
class CScanGifWidget;
class CScanRecordImport;
class CScanTipsPanel;
class QLabel;
class QListModelCommon;
class QProgressBar;
class QTimer;
class QTreeItemModelEx;
class QWidget;

// The choose index of a mode page's kind number.
int ModelTransButtonIndex(int kind);
// The scan type of a recovery mode (0 quick, 1 deep, 2 lost partition,
// 3 formatted, 5 deep rescan) and the choose index of a scan type.
int ScanTypeOfMode(int recoveryMode);
int ChooseIndexOfScanType(int scanType);

class CDataScanWidget : public CRecoveryBaseWidget {
    Q_OBJECT
    // The tint behind a deep scan's tips, calm and after a read-health
    // alarm: the style sheet gives both (qproperty-tipsTint, qproperty-alarmTint).
    Q_PROPERTY(QColor tipsTint MEMBER m_tipsTint)
    Q_PROPERTY(QColor alarmTint MEMBER m_alarmTint)
public:
    explicit CDataScanWidget(QWidget* parent);
    ~CDataScanWidget() override;

    // A fresh scan of the chosen drive in the recovery mode; 0.
    int Initialize(int recoveryMode, const DriveChoice& drive, int fileTypes);
    // The same with the choice as loose arguments.
    int Initialize(int recoveryMode, QListModelCommon* diskList, QListModelCommon* driveList, int row, int fileSystem,
                   int fileTypes, QString& driveName);
    // Loads a saved scan record; 0.
    int Initialize(QString& recordPath);
    // Leaves the page; with release the models are emptied and deleted. 0.
    int Uninitialize(bool release);

    bool InnerIsSkipDataView() const;
    // Disables the stop and continue buttons once the results are handed on.
    void DisableScanButtons();

    // What the controller reads at code 5.
    unsigned long long GetTotalSize() const { return m_totalSize; }
    unsigned int GetFileCount() const { return m_fileCount; }
    QTreeItemModelEx* GetPathTree() const { return m_pFilePathTree; }
    QTreeItemModelEx* GetFileTypeTree() const { return m_pFileTypeTree; }
    QTreeItemModelEx* GetDeleteTree() const { return m_pFileDeleteTree; }
    QListModelCommon* GetListModel() const { return m_pTableListModel; }
    int GetMediaFlag() const { return m_mediaFlag; }
    int GetScanType() const { return m_scanType; }
    QString GetDriveName() const { return m_driveName; }
    // The record this page wrote or imported; empty when none.
    QString GetScanRecordFile() const { return m_recordFile; }
    // A scan or a record import is under way, running or paused.
    bool IsScanning() const;
    // How the scan ended, as its run's handle fixed it once the run's last
    // read returned: the page's one end, which the page and the results
    // read. Nothing for a loaded record; a scan the page saw end without an
    // end of its handle is no whole scan (Stopped).
    std::optional<CEngineTask::eEnd> ScanEnd() const { return m_end; }
    // The record could not be read: nothing was loaded.
    bool LoadFailed() const { return m_loadFailed; }
    // A start refused its drive (kDataScanDriveGone) as one that did not
    // answer while it was listed, rather than one that went.
    bool RefusedSilentDrive() const { return m_refusedSilent; }

    // The disconnected-drive callback handed to the engine; runs on an engine
    // thread and answers cancel once no page is there to ask.
    static unsigned int DriveOfflineCallBack();

signals:
    void signalDataScanReturn(int code);
    void signalShowMainWindow();

public slots:
    void slotScanProgress(const EngineProgress& progress);
    void slotScanStatusTimeout();
    void slotPauseScan(bool checked);
    void slotContinueScan(bool checked);
    void slotStopScan(bool checked);
    void slotReturnPrePage(bool checked);
    void slotUpdateFileCount();
    void slotImportDataThreadFinished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildLayout();
    // The start of a fresh scan once no drive listing hides the drive.
    void StartListedScan(int recoveryMode, const DriveChoice& drive, int fileTypes);
    void EndUnread(bool silent = false);
    void InnerStartScan(int fileSystem, int fileTypes, bool removable);
    EngineLink::ScanViews Views() const;
    void InnerSetMediaFlag(int recoveryMode, const DriveChoice& drive);
    // Hands the engine its first list (where the scan starts) and second
    // list (the found partitions of a lost-partition scan); false when the
    // chosen drive is not there.
    bool InnerSelectDrive(const DriveChoice& drive);
    void InnerSetFileScanType(int fileTypes);
    void InnerCreateModels(bool removable);
    void InnerUpdateTaskStatus(const EngineProgress& progress);
    // The bar at this whole percentage, and its label saying so.
    void ShowPercent(int percent);
    void InnerScanLeftTime(const EngineProgress& progress);
    void InnerScanTaskFinished(const EngineProgress& progress, bool rebuildRunning);
    // Shows the scan's end: the bar, the remaining time, the record's name
    // and, for a lost source, the message and the log line.
    void ShowScanEnd();
    // Only a scan that ran to its end is whole.
    bool EndedWhole() const { return m_end == CEngineTask::eEnd::Finished; }
    void ExportScanResult();
    // Says on the page and in a message that the scan lost part of its source.
    void TellSourceLost(CEngineTask::eSourceLoss loss);
    // Logs an image that ended the scan short; a disk's loss is its handle's to log.
    void LogImageEnd(CEngineTask::eSourceLoss loss) const;
    void InnerPauseForQuestion();
    void InnerContinueAfterQuestion();
    // Asks the scan to exit and returns once it has ended.
    void InnerExitScan();
    void InnerReleaseModels();
    void ShowFoundStatus(const EngineProgress& progress);
    uint32_t ElapsedMs() const;
    bool IsDeepScan() const { return IsDeepScanType(m_scanType); }
    // The guard through which the callback reaches this page.
    void AttachOfflineGuard();
    void DetachOfflineGuard();

    QListModelCommon* m_pTableListModel = nullptr;
    QTreeItemModelEx* m_pFilePathTree = nullptr;
    QTreeItemModelEx* m_pFileDeleteTree = nullptr;
    QTreeItemModelEx* m_pFileTypeTree = nullptr;
    // The engine's first and second list of the scan, taken from the drive choice.
    QListModelCommon* m_pFirstList = nullptr;
    QListModelCommon* m_pSecondList = nullptr;
    int m_scanType = -1;
    QString m_driveName;
    QString m_recordFile;
    bool m_started = false;
    std::optional<CEngineTask::eEnd> m_end;  // the latest scan's, once it ended
    bool m_loadFailed = false;
    bool m_refusedSilent = false;
    bool m_paused = false;
    QColor m_tipsTint = Qt::transparent;
    QColor m_alarmTint = Qt::transparent;
    int m_mediaFlag = -1;
    uint32_t m_startTicks = 0;
    unsigned long long m_totalSize = 0;
    unsigned int m_fileCount = 0;
    // The found figures last shown: an ended scan's progress no longer carries them.
    uint64_t m_shownFiles = 0;
    uint64_t m_shownBytes = 0;
    // The bar's figure: during a scan it only grows.
    int m_barPercent = 0;
    CScanReadHealth m_health;
    std::unique_ptr<CEngineTask> m_scan;  // the latest scan's run
    QTimer* m_statusTimer = nullptr;
    CScanRecordImport* m_import = nullptr;
    CListingWait* m_listingWait = nullptr;
    CScanGifWidget* m_circle = nullptr;

    QLabel* m_statusLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_leftTimeLabel = nullptr;
    QLabel* m_pathLabel = nullptr;
    QLabel* m_percentLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    CIconTextButton* m_pauseButton = nullptr;
    CIconTextButton* m_continueButton = nullptr;
    CIconTextButton* m_stopButton = nullptr;
    CScanTipsPanel* m_tipsPanel = nullptr;

    friend class CDataScanWidgetProbe;
};
