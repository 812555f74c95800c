// The mode page of the lost-partition recovery: the whole disks in a table,
// the engine's partition search on the chosen disk, polled once a second,
// and the partitions it found, one of which the scan takes.
#pragma once

#include <memory>

#include "CBaseModeWidget.h"
#include "CEngineTask.h"

class CListingWait;
class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QTableWidget;
struct EngineProgress;

class CPartionModeWidget : public CBaseModeWidget {
    Q_OBJECT
public:
    explicit CPartionModeWidget(QWidget* parent);
    // A search still running is stopped before the found-partition model goes.
    ~CPartionModeWidget() override;

    void Initialize() override;
    void Uninitialize(bool dropDrives) override;
    // The disk list, the found-partition list and the chosen found row (-1 when none).
    void FillDriveChoice(DriveChoice& choice) override;
    // The text of the file-system column for an engine file-system code.
    static QString FileSystemName(int fileSystemCode);
    // Shows or hides the search display; the tables are disabled while it runs.
    void ChangeScanDriveStatus(bool running);

    bool IsSearching() const { return m_searching; }
    QListModelCommon* GetFoundPartitionModel() const { return m_foundList; }

public slots:
    void slotRefershDriveThreadFinished() override;
    void slotScanDiskBtnClicked(bool checked);
    void slotRefreshPartionCloseBtnClicked(bool clicked);
    void slotDiskItemSelectionClick(int row, int column);
    void slotDriveItemSelectionClick(int row, int column);
    // A look at the search, as each period takes.
    void slotRefreshPartionTimeout();

private slots:
    void slotSearchProgress(const EngineProgress& progress);
    void slotSearchEnded(const EngineProgress& progress, CEngineTask::eEnd end);

private:
    void BuildLoadingBlock();
    void BuildTables();
    void BuildSearchDisplay();
    void BuildLayout();
    QLayout* SearchDisplayLayout();
    void BuildConnections();
    static void SetUpTable(QTableWidget* table, const std::vector<std::pair<const char*, int>>& columns);
    void SetRowIcon(QTableWidget* table, int row, bool chosen);
    // The chosen row of a table back to the normal icon, none chosen.
    void ClearChoice(QTableWidget* table, int& chosenRow);
    // Makes row the chosen one of the table; false when it already was.
    bool MoveChoice(QTableWidget* table, int& chosenRow, int row);
    void FillFoundRow(int row);
    // A found partition's name: the searched disk's prefix, or its own row's number when nameless.
    QString FoundPartitionName(const char* name, int row);
    // Starts the search of the chosen disk once no drive listing hides it.
    void StartSearch();
    // Stops a running search and waits for its end; false when none ran.
    bool StopSearch();
    void ReleaseFoundModel();
    void ShowPercent(int percent);
    // The row of the disk searched last while it is listed, else -1.
    int LastSearchedDiskRow() const;

    QWidget* m_content = nullptr;
    QWidget* m_loadingBlock = nullptr;
    QPushButton* m_searchButton = nullptr;
    QTableWidget* m_diskTable = nullptr;
    QTableWidget* m_foundTable = nullptr;
    QLabel* m_readingLabel = nullptr;
    QLabel* m_percentLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    // The bar's figure: during a search it only grows.
    int m_barPercent = 0;
    QPushButton* m_stopButton = nullptr;
    QLabel* m_noneFoundLabel = nullptr;   // after a search that found no partition
    QLabel* m_sourceLostLabel = nullptr;  // after a search whose disk went
    QListModelCommon* m_foundList = nullptr;
    bool m_searching = false;
    std::unique_ptr<CEngineTask> m_search;  // the latest search's run
    CListingWait* m_listingWait = nullptr;
    int m_chosenDiskRow = -1;
    int m_chosenFoundRow = -1;
    // The disk row the search ran on: its removability names the found partitions.
    int m_searchedDiskRow = -1;
};
