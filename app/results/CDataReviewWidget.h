// The results page: the result browser or the search results view, with the
// search box and its popup, the filter, the counters, preview and recovery,
// the scan-complete reminder and, when nothing was found, the automatic move
// on to a deeper scan. Decisions go back to the controller as return codes.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QString>

#include <optional>

#include "CRecoveryBaseWidget.h"
#include "FINDFILES_ATTRIBOTE_PARA.h"
#include "PageRecords.h"
#include "ScanRecordQuery.h"
#include "SearchKinds.h"
#include "WorkflowVocabulary.h"

class CFilterSearchDialog;
struct tagExportSelection;
class CIconTextButton;
class CSearchLineEdit;
class CSearchSettingWidget;
class CSearchWidget;
class CViewWidget;
class QLabel;
class QListModelCommon;
class QPushButton;
class QTimer;
class QTreeItemModelEx;

using ULONGLONG = unsigned long long;

class CDataReviewWidget : public CRecoveryBaseWidget, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // How the results came to be: the reminder says so rather than "complete".
    enum class eScanEnd { Complete, Stopped, SourceLost, NothingLoaded };
    struct tagReminder {
        QString title;
        QString text;
    };
    // What the page reminds the user of as it opens after a scan of this
    // type that ended so, or nothing; the quick scans' "complete" only when
    // the remote settings allow it (finishAllowed).
    static std::optional<tagReminder> EndReminder(int scanType, eScanEnd end, bool finishAllowed);

    explicit CDataReviewWidget(QWidget* parent);
    ~CDataReviewWidget() override;

    void Initialize(int scanType, unsigned long long totalSize, unsigned long long fileCount,
                    QTreeItemModelEx* pathTree, QTreeItemModelEx* fileTypeTree, QTreeItemModelEx* deletedTree,
                    int scene, bool treeMode, int mediaFlag, QString driveName);
    void Uninitialize();
    void GetLoadDataResult(bool& reuse, QString& recordPath) const;
    // An empty quick scan's page goes on to a deeper scan by itself.
    bool LeavesByItself() const { return m_automaticStep != -1; }
    // Set before Initialize.
    void SetScanEnd(eScanEnd end) { m_scanEnd = end; }
    // Tells whether a saved record was made of the scanned disk, so only such
    // a record is offered; none is offered without it. Set before Initialize.
    void SetRecordFit(RecordFit fit) { m_recordFit = std::move(fit); }
    // Whether a record of these results was saved, so the back question may
    // point to where records are kept. Set before Initialize.
    void SetSavedRecord(bool saved) { m_savedRecord = saved; }
    // The deep-scan step; true when the reuse question was closed unanswered.
    bool SetDataScanResult();
    static unsigned int DriveOfflineCallBack();

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

signals:
    void signalDataReviewReturn(int code);
    // Handed on by the controller; no state of this page emits it.
    void signalDataReviewStateUpdate(int state);

public slots:
    void slotReturnHomePage(bool checked);
    void slotCheckStateChange(ULONGLONG files, ULONGLONG size, ULONGLONG checkedFiles, ULONGLONG checkedSize,
                              ULONGLONG checkedItems);
    void slotSearchEditTextChanged(const QString& text);
    void slotSearchEnterClick();
    void slotSearchLineEditClick();
    void slotSearchSettingReturn(const QString& text, int kind, bool kindChanged, bool run);
    void slotSearchActionClick(bool checked);
    void slotFilterSearch(bool checked);
    void slotStartFilterSearch(FINDFILES_ATTRIBOTE_PARA record, bool start);
    void slotSearchFinish(bool finished);
    void slotSearchActionCancel(bool checked);
    void slotPreviewFile(const QModelIndex& index);
    void slotExportBtnClicked(bool checked);
    void slotToDiskScanPage(bool checked);
    void slotEndReminderTimeout();
    void slotNotFilesReminderTimeout();

private:
    void BuildTopBar(QLayout* layout);
    void BuildBottomBar(QLayout* layout);
    void InnerCloseSearchDialog();
    bool InnerToDeepScan();
    void InnerExport(tagSTD_FILEINFO* record, const QString& name);
    void InnerRecovery(tagSTD_FILEINFO* record, const QString& name, bool unused);
    void ShowReminder(const QString& title, const QString& text);
    void LeaveForScan(int code);
    // The user began working on the results: a reminder not yet shown would
    // come up over that work, so it stays away.
    void UserActed();
    void SetBoxReadOnlyForKind();
    // Swaps the browser for the search view before a search of either kind.
    void ShowSearchView();
    void RenewOfflineConnection();
    bool SearchShown() const;
    // The tree type and list of the visible view, with the three trees.
    tagExportSelection CurrentSelection();

    CSearchLineEdit* m_searchEdit = nullptr;
    CViewWidget* m_browser = nullptr;
    CSearchWidget* m_searchView = nullptr;
    QLabel* m_totalLabel = nullptr;
    QLabel* m_selectedLabel = nullptr;
    QLabel* m_tipText = nullptr;
    QPushButton* m_diskButton = nullptr;
    QLabel* m_tipIcon = nullptr;
    QPushButton* m_recoverButton = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_clearSearchButton = nullptr;
    CIconTextButton* m_filterButton = nullptr;
    QTimer* m_reminderTimer = nullptr;
    QPointer<CSearchSettingWidget> m_searchPopup;
    QTreeItemModelEx* m_pathTree = nullptr;
    QTreeItemModelEx* m_fileTypeTree = nullptr;
    QTreeItemModelEx* m_deletedTree = nullptr;
    bool m_defaultTree = false;
    int m_searchKind = 0;
    // What the box held under each search kind, so a switch of the popup's tab
    // back and forth keeps what was typed.
    QString m_kindTexts[kSearchKindCount];
    bool m_searchRunning = false;
    bool m_filterSearch = false;
    bool m_deep = false;
    FINDFILES_ATTRIBOTE_PARA m_filter;
    int m_scanType = -1;
    QString m_driveName;
    RecordFit m_recordFit;
    bool m_reuse = false;
    QString m_recordPath;
    bool m_savedRecord = false;
    int m_automaticStep = -1;
    eScanEnd m_scanEnd = eScanEnd::Complete;
};
