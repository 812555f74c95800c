// The second page of the recovery dialog: makes the dated folder inside the
// destination, runs the recovery (the engine's recovery task, over the
// checked items or one file alone: one run either way), shows one row per
// finished file and the final status, and offers to open the folder.
#pragma once

#include <QString>

#include <memory>

#include "CDeviceOfflineManager.h"
#include "ExportSelection.h"
#include "ExportTally.h"
#include "PageRecords.h"

class CEngineRecovery;
class CExportResultModel;
class CHyperlinkLabel;
class QLabel;
class QListModelCommon;
class QProgressBar;
class QPushButton;
class QTableView;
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

    // Rows of the outcomes the run has recorded, or of the destination's
    // problem; the second flag has no effect (one file's row comes from its
    // run as every row does).
    void InnerUpdateExportTable(bool folderFailed, bool unused);
    void InnerExportFinished(bool unused);

    // The disconnected-drive callback handed to the facade; runs on an engine thread.
    static unsigned int DriveOfflineCallBack();

    const QString& GetFolder() const { return m_folder; }
    // Until the recovery's end is shown: a stop before then still ends it
    // with its tally.
    bool IsRunning() const;
    // Whether the final status is shown.
    bool IsFinished() const { return m_finished; }
    // Holds the engine's recovery between files and blocks, or lets it go on.
    void Hold(bool held);
    // Stops a running recovery at the user's word and shows what it
    // recovered and what not.
    void Stop();

signals:
    void signalOpenPathBtnClicked();
    // Once, when the final status is shown: a question about the run is moot.
    void signalFinished();

public slots:
    void slotExportTaskProgress(const EngineProgress& progress);
    void slotExportTaskEnded();
    void slotOpenPathBtnClicked(bool checked);
    void slotOpenHelpUrl(const QString& link);
    // An ending signal stops a recovery under way as the stop button does,
    // and the log says so at once.
    void slotEndingSignal(int signal);

private:
    void BuildLayout();
    void ShowPercent(int percent);
    // Follows the run begun.
    void FollowTask();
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
    QString m_singleFileName;  // the one file's name, shown from the start
    std::unique_ptr<CEngineRecovery> m_recovery;
    unsigned m_fileCount = 0;
    bool m_allSucceeded = false;
    bool m_finished = false;
    tagExportTally m_tally;
    QString m_destinationProblem;  // why the destination takes no file, when it does not
};
