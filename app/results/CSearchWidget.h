// The search results view: runs one search at a time through the search
// runner into a fresh list, then shows the list as a table or icons, or a
// message when nothing matched. The list of the search before stays alive
// until the next search starts, so a cancelled search can fall back to it.
#pragma once

#include <QWidget>

#include "PageRecords.h"

class CIconTextButton;
struct tagExportSelection;
class CListItemDelegate;
class CSearchAnimationWidget;
class CSearchNoDataWidget;
class CTableItemDelegate;
class CTableViewHeader;
class QCheckBox;
class QListModelCommon;
class QListView;
class QTableView;
class QTreeItemModelEx;

using ULONGLONG = unsigned long long;

class CSearchWidget : public QWidget {
    Q_OBJECT

public:
    explicit CSearchWidget(QWidget* parent = nullptr);
    ~CSearchWidget() override;

    void SetData(QTreeItemModelEx* pathTree, QTreeItemModelEx* fileTypeTree, QTreeItemModelEx* deletedTree);
    void Initialize(const QString& text, int kind);
    void Initialize(const tagFINDFILES_PARA_NEW& criteria);
    // Stops a running search, releases the list no longer needed, hides everything.
    void Uninitialize();
    // Asks a running search to stop and returns at once; Uninitialize waits for it.
    void AskSearchStop();
    void GetData(int& treeType, QListModelCommon*& list);
    void GetSelectFileInfo(unsigned long long& count, unsigned long long& size);

signals:
    void signalCheckStateChange(ULONGLONG files, ULONGLONG size, ULONGLONG checkedFiles, ULONGLONG checkedSize,
                                ULONGLONG afterCheck);
    void signalPreviewFile(const QModelIndex& index);
    void signalSearchFinish(bool finished);

public slots:
    void slotSearchDataFinished();
    void slotRowDoubleClicked(const QModelIndex& index);
    void slotItemCheckStatus(const QModelIndex& index);
    void slotSearchItemAllCheckStatus(bool checked);
    void slotHeaderCheckStatusChanged(bool checked);
    void slotSearchTableItemShowTips(const QModelIndex& index);
    void slotSearchListModeBtn(bool checked);
    void slotSearchIconModeBtn(bool checked);
    void slotSort(int column, Qt::SortOrder order);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildTable();
    void BuildIconView();
    QLayout* BuildBottomBar();
    // Steps shared by both kinds of search before the runner starts.
    void BeginSearch();
    void SetControlsEnabled(bool enabled);
    void SetViewMode(bool tableMode);
    // The current list as the facade takes it: a search list over the path tree.
    tagExportSelection Selection() const;
    void ReportChecks();

    CSearchAnimationWidget* m_runner = nullptr;
    CSearchNoDataWidget* m_noData = nullptr;
    QTableView* m_table = nullptr;
    QListView* m_iconView = nullptr;
    QListModelCommon* m_currentList = nullptr;
    QListModelCommon* m_previousList = nullptr;
    QTreeItemModelEx* m_pathTree = nullptr;
    QTreeItemModelEx* m_fileTypeTree = nullptr;
    QTreeItemModelEx* m_deletedTree = nullptr;
    bool m_searching = false;
    CIconTextButton* m_iconModeBtn = nullptr;
    CIconTextButton* m_listModeBtn = nullptr;
    QCheckBox* m_allCheck = nullptr;
    CTableViewHeader* m_header = nullptr;
    CTableItemDelegate* m_tableDelegate = nullptr;
    CListItemDelegate* m_iconDelegate = nullptr;
};
