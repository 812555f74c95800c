// The result browser: one of the three result trees on the left, the
// contents of the opened node on the right as a table or as icons. Each
// opened node is listed by the engine into a fresh list while a loading
// overlay polls the task; check marks go through the facade, which spreads
// them between tree and list, and every change reports the selection.
#pragma once

#include <QWidget>

#include <array>

#include "TreeData.h"

struct tagExportSelection;
class CIconTextButton;
class CListItemDelegate;
class CTableItemDelegate;
class CTableViewHeader;
class CTreeItemDelegate;
class CViewAnimationWidget;
class CViewTableNoDataWidget;
class CViewTreeNoDataWidget;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QListView;
class QTableView;

using ULONGLONG = unsigned long long;

class CViewWidget : public QWidget {
    Q_OBJECT
    friend class CViewWidgetProbe;

public:
    explicit CViewWidget(QWidget* parent = nullptr);
    ~CViewWidget() override;

    // First call: the file-type tree (true) or the path tree comes first and
    // its tab leads; later calls keep the tree shown. expand also opens the
    // second level of the path tree.
    void Initialize(bool firstIsFileType, bool expand);
    // The path, file-type and deleted-files trees, lent by the results page.
    void SetData(QTreeItemModelEx* pathTree, QTreeItemModelEx* fileTypeTree, QTreeItemModelEx* deletedTree);
    // Stops a running load; with all, also empties and deletes every list.
    void Uninitialize(bool all);
    // Asks a running load to stop and returns at once; Uninitialize waits for it.
    void AskLoadStop();
    void GetData(int& treeType, QListModelCommon*& list);
    // Number and total size of the checked files of the tree shown.
    void GetSelectFileInfo(unsigned long long& count, unsigned long long& size);
    // Opens the tree's root when no node of the tree shown is current.
    void selectedFirst();
    void UpdateCounterInfo();

signals:
    // File count and total size of the tree, number and size of its checked
    // files, count of checked tree items.
    void signalCheckStateChange(ULONGLONG files, ULONGLONG size, ULONGLONG checkedFiles, ULONGLONG checkedSize,
                                ULONGLONG checkedItems);
    void signalPreviewFile(const QModelIndex& index);
    void signalRenameFile(bool show);

public slots:
    void slotTreeDelegateShowItem(const QModelIndex& index);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void slotTreeDelegateCheckStatus(const QModelIndex& index);
    void slotAdjustTreeView(const QModelIndex& index);
    void slotTableItemCheckStatus(const QModelIndex& index);
    void slotSort(int section, Qt::SortOrder order);
    void slotRenameFile();
    void slotTableRowDoubleClicked(const QModelIndex& index);
    void slotTableItemShowTips(const QModelIndex& index);
    void slotLoadDataFinished();
    void slotItemAllCheckStatus(bool checked);
    void slotIconModeBtn(bool checked);
    void slotListModeBtn(bool checked);
    void slotTreeBtnClicked(bool checked);

private:
    QWidget* BuildTreeColumn();
    QWidget* BuildListColumn();
    QTreeView* NewTreeView();
    void CreateTabButtons(bool fileTypeFirst);

    TreeData* Tree(int treeType);
    TreeData* Current() { return Tree(m_currentTree); }
    // The selection of the tree's view over the list.
    tagExportSelection Selection(const TreeData& tree, QListModelCommon* list) const;

    void InnerTreeBtnClicked(int treeType, bool force);
    void InnerSwitchTreeModel(TreeData& tree);
    void ShowTreePlaceholder(int treeType);
    void ShowListPlaceholder(bool tableMode);
    void ShowListView(bool tableMode);
    void AttachList(QListModelCommon* list);
    void EnsureCurrentList(TreeData& tree);
    void SetAllCheckFrom(const TreeData& tree, const QModelIndex& index);
    void SetListControlsEnabled(bool enabled);
    void SetViewMode(bool tableMode);
    void GiveListContext(const TreeData& tree, QListModelCommon* list) const;

    bool Loading() const;
    void StartLoad(TreeData& tree);
    // Stops the overlay and drops the pending list of the tree shown.
    void StopLoading();

    // The facade's propagation changes many items; the views repaint once after it.
    template <typename Propagate>
    void PropagateChecks(const TreeData& tree, Propagate propagate);

    void SelectedTotals(const TreeData& tree, unsigned long long& count, unsigned long long& size) const;
    void InnerUpdateCounterInfo();

    CViewAnimationWidget* m_overlay = nullptr;
    CViewTreeNoDataWidget* m_treeNoData = nullptr;
    CViewTableNoDataWidget* m_tableNoData = nullptr;
    QTableView* m_table = nullptr;
    QCheckBox* m_allCheck = nullptr;
    CIconTextButton* m_iconModeBtn = nullptr;
    CIconTextButton* m_listModeBtn = nullptr;
    // Path, file-type and deleted-files trees, in this order.
    std::array<TreeData, 3> m_trees;
    int m_currentTree = 0;
    bool m_expand = false;
    QFrame* m_separator = nullptr;
    QListView* m_iconView = nullptr;
    QHBoxLayout* m_tabRow = nullptr;
    CTableViewHeader* m_header = nullptr;

    QWidget* m_treeColumn = nullptr;
    CTreeItemDelegate* m_treeDelegate = nullptr;
    CTableItemDelegate* m_tableDelegate = nullptr;
    CListItemDelegate* m_iconDelegate = nullptr;
};
