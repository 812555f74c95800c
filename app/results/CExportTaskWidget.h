// The second page of the recovery dialog: makes the dated folder inside the
// destination, runs the recovery (the engine's recovery task for checked
// items, a worker for one file), shows one row per finished file and the
// final status, and offers to open the folder.
#pragma once

#include <QString>

#include <memory>

#include "CDeviceOfflineManager.h"
#include "CNoAnswerPrompt.h"
#include "ExportSelection.h"
#include "ExportTally.h"
#include "PageRecords.h"

class CEngineRecovery;
class CExportFileThread;
class CExportResultModel;
class CHyperlinkLabel;
class QLabel;
class QListModelCommon;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class QTreeItemModelEx;
struct EngineProgress;

class CExportTaskWidget : public CDeviceOfflineManager {
    Q_OBJECT
public:
    explicit CExportTaskWidget(QWidget* parent);
    ~CExportTaskWidget() override;

    // A record makes it the single-file form (its name is that file's name
    // as the results page shows it); without one the checked items of the
    // selection are recovered.
    void Initialize(const QString& destination, const tagExportSelection& selection, unsigned int fileCount,
                    const tagSTD_FILEINFO* record, const QString& fileName);
    // The same with the selection as loose arguments.
    void Initialize(const QString& destination, int treeType, QListModelCommon* list, QTreeItemModelEx* pathTree,
                    QTreeItemModelEx* fileTypeTree, QTreeItemModelEx* deletedTree, bool fromSearchList,
                    unsigned int fileCount, const tagSTD_FILEINFO* record, const QString& fileName);

    void InnerUpdateExportTable(bool folderFailed, bool workerFinished);
    void InnerExportFinished(bool unused);

    // The disconnected-drive callback handed to the facade; runs on an engine thread.
    static unsigned int DriveOfflineCallBack();

    const QString& GetFolder() const { return m_folder; }
    // Until the recovery's end is shown: a stop before then still ends it
    // with its tally.
    bool IsRunning() const;
    // Whether the final status is shown.
    bool IsFinished() const { return m_finished; }
    // Holds the engine's recovery between files and blocks, or lets it go
    // on; the single-file copy is not held.
    void Hold(bool held);
    // Stops a running recovery at the user's word and shows what it
    // recovered and what not.
    void Stop();

signals:
    void signalOpenPathBtnClicked();

public slots:
    void slotExportTaskProgress(const EngineProgress& progress);
    void slotExportTaskEnded();
    void slotExportThreadTimeout();
    void slotOpenPathBtnClicked(bool checked);
    void slotOpenHelpUrl(const QString& link);
    // An ending signal stops a recovery under way as the stop button does,
    // and the log says so at once.
    void slotEndingSignal(int signal);

private:
    void BuildLayout();
    void ShowPercent(int percent);
    void StartTask(const tagExportSelection& selection, unsigned int fileCount);
    // Rows of the outcomes the task has recorded since the last call.
    bool AppendTaskOutcomes();
    // Once the task has ended: the rows of files that were written but are
    // gone from the destination now read as lost, and are not counted.
    void MarkLostRows();

    QLabel* m_statusLabel = nullptr;
    QLabel* m_fileNameLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QTableView* m_table = nullptr;
    CExportResultModel* m_model = nullptr;
    CHyperlinkLabel* m_helpLink = nullptr;
    QPushButton* m_openButton = nullptr;

    QString m_folder;
    QString m_singleFileName;
    std::unique_ptr<CEngineRecovery> m_recovery;
    unsigned m_fileCount = 0;
    bool m_allSucceeded = false;
    bool m_finished = false;
    bool m_singleStopped = false;         // the user stopped the single file's copy
    bool m_singleOnScannedDrive = false;  // the single file's folder was refused there
    tagExportTally m_tally;
    QString m_destinationProblem;  // why the destination takes no file, when it does not
    QTimer* m_timer = nullptr;     // follows the single-file worker
    CExportFileThread* m_worker = nullptr;
    // Asks the user once the single file's copy waits on a disk that does not answer.
    CNoAnswerPrompt m_noAnswer{CDeviceOfflineGuard::KindExport};
};
