// The drive selection page: hosts the mode page of the recovery mode (or of
// the wizard scene), asks the former file system and offers a saved scan
// record before the scan starts, and reports the user's decision.
#pragma once

#include <QString>

#include "CRecoveryBaseWidget.h"
#include "DriveChoice.h"
#include "PageRecords.h"
#include "ScanRecordQuery.h"
#include "WorkflowVocabulary.h"

class CBaseModeWidget;
class CHyperlinkLabel;
class CIconTextButton;
class QCheckBox;
class QLabel;
class QListModelCommon;
class QPushButton;
class QVBoxLayout;

class CDriveSelectWidget : public CRecoveryBaseWidget {
    Q_OBJECT
public:
    // Answers of the reuse offer.
    enum ReuseAnswer { kReuseStay = 0, kReuseRecord = 1, kReuseScan = 2 };

    CDriveSelectWidget(QWidget* parent, int recoveryMode, int scene, bool fileTypeFlag, bool rescan, int unused);
    ~CDriveSelectWidget() override;

    void Initialize();
    void Uninitialize(bool dropDrives);
    // What the page reports with code 4: the drive, the recovery mode of the
    // scan (6 for a whole-disk rescan), whether the page was rebuilt for a
    // rescan, and the saved record the user chose to load instead.
    struct tagSelection {
        DriveChoice drive;
        int mode = kModeNone;
        bool rescan = false;
        bool useRecord = false;
        QString recordPath;
    };

    // The mode page fills what it knows of the drive and leaves the rest as it was.
    void FillSelection(tagSelection& selection);
    // The selection as loose arguments; the flag has no effect.
    void GetSelectDriveInfo(QListModelCommon*& diskList, QListModelCommon*& driveList, int& itemIndex, int& value,
                            bool& rescan, int& mode, QString& name, bool& useRecord, QString& recordPath, bool flag);
    void SetResetDriveInfo(const tagSCAN_DISK_INFORMATION& drive, int value, bool rescan, bool wholeDisk);
    int GetScanDiskInfo(tagSCAN_DISK_INFORMATION& info, int itemIndex);
    void SetCompleteScanState(bool complete);
    bool GetCompleteScanState() const;
    // The disconnected-drive callback: always retry, without asking.
    static unsigned int DriveOfflineCallBack();
    // The former-file-system dialog's result.
    int GetFileSystemType();
    // The reuse offer in recovery mode 5, then code 4 on the drive or the wizard signal.
    void InnerGotoStartScan(bool driveSignal);
    // The reuse offer.
    int InnerLoadScanResult();
    // Tells whether a saved record was made of the chosen drive's disk, as the engine reads the record.
    RecordFit RecordFitOfChoice();
    // Replaces the engine's answer (records that no scan wrote).
    void SetRecordFit(RecordFit fit) { m_recordFit = std::move(fit); }
    void SetToSceneVisule();
    void SetToDeepVisule();

    CBaseModeWidget* GetModePage() const { return m_modePage; }

signals:
    void signalDriveSelectReturn(int code);
    void signalGuidModeReturn(int code);
    void signalPartionModeReturn(int code);

public slots:
    void slotNextBtnClicked(bool checked);
    void slotReturnBtnClicked(bool checked);
    void slotHomeBtnClicked(bool checked);
    void slotRefreshBtnClicked(bool checked);
    void slotRefreshStateChange(bool refreshDisabled, bool nextDisabled);
    void slotDbClickSelectItem();
    void slotDeepScanCheck(int state);
    void slotTurnToScene(const QString& link);
    void slotGuidePageReturn(int code);
    void slotUpdateNextButtonText(bool quick);
    void slotGotoDeepRecovery(const QString& link);

private:
    void BuildLayout();
    // The mode page of the scene and recovery mode with the changes of its row; null when none.
    CBaseModeWidget* CreateModePage();
    void EnableLinks(bool enabled);
    bool SelectionIsQuick() const;
    // A start pressed while the drives are listed: the page shows itself
    // busy, and the start goes on once the listing has ended.
    bool StartWaitsForListing() const;
    void StartOnceListed();
    void StartListed();
    void DropPendingStart();
    DriveChoice ChosenDrive() const;
    // The chosen drive's node still holds the medium it was listed with.
    bool ChosenMediumIsThere();
    // Says the chosen drive is gone, or did not answer, and lists the drives
    // again, none chosen.
    void LeaveGoneDrive();

    int m_recoveryMode = kModeNone;
    bool m_fileTypeFlag = false;
    bool m_refreshDone = false;
    bool m_startWhenListed = false;
    // The start button's text while no start waits on it.
    QString m_startText;
    QCheckBox* m_completeScanBox = nullptr;
    QPushButton* m_startButton = nullptr;
    CIconTextButton* m_refreshButton = nullptr;
    QVBoxLayout* m_modeHost = nullptr;
    CBaseModeWidget* m_modePage = nullptr;
    QLabel* m_titleLabel = nullptr;
    CHyperlinkLabel* m_sceneLink = nullptr;
    QLabel* m_wizardHint = nullptr;
    QLabel* m_separator = nullptr;
    QLabel* m_deepHint = nullptr;
    CHyperlinkLabel* m_deepLink = nullptr;
    bool m_rescan = false;
    tagSCAN_DISK_INFORMATION m_rememberedDrive{};
    int m_fileSystemChoice = 0;
    bool m_wholeDiskRescan = false;
    bool m_useRecord = false;
    QString m_recordPath;
    RecordFit m_recordFit;
};
