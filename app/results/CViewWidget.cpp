/*
 * Hosts the result browser: three trees on the left switched by tab buttons, and on the right the
 * listing of the chosen node as a table or as icons. The right side also has a loading overlay and
 * placeholders for empty data. Each TreeData keeps its view, model, chosen node, view mode,
 * current list and a pendingList that the overlay fills. slotLoadDataFinished swaps pendingList in
 * as currentList, and StopLoading frees one that never finished. Check clicks from the tree,
 * table, icons or select-all box go to EngineLink with every model's signals blocked, then the
 * views repaint and signalCheckStateChange reports the counts. Initialize creates the tabs once
 * and shows the current tree with whatever models SetData gave.
 */
#include "CViewWidget.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include "CButtonUnderlineWidget.h"
#include "CIconTextButton.h"
#include "CListItemDelegate.h"
#include "CTableItemDelegate.h"
#include "CTableViewHeader.h"
#include "CTreeItemDelegate.h"
#include "CViewAnimationWidget.h"
#include "CViewTableNoDataWidget.h"
#include "CViewTreeNoDataWidget.h"
#include "EngineDriveCalls.h"
#include "EngineResultCalls.h"
#include "ItemPaintSupport.h"
#include "ListModeBar.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ResultColumns.h"
#include "ResultListRelease.h"
#include "ResultTableLook.h"
#include "ResultTrees.h"
#include "ShellWidgetSupport.h"

namespace {

// Indices into m_trees, in the same order as the models SetData takes and Selection passes.
constexpr int kPathIndex = 0;
constexpr int kFileTypeIndex = 1;
constexpr int kDeletedIndex = 2;
// Height of the band paintEvent fills behind the list mode bar.
constexpr int kBandHeight = 36;
const QColor kLineColour(216, 216, 216);

// Maps each tree type to its tab's object name and text; TreeTypeOfTab reads the type back from a
// tab's name.
struct tagTabInfo {
    int treeType;
    const char* objectName;
    const char* text;
};
const tagTabInfo kTabs[] = {
    {kPathTree, "file_path_tree", "文件路径"},
    {kFileTypeTree, "file_type_tree", "文件类型"},
    {kDeletedTree, "file_delete_tree", "已删除"},
};

// A column whose parts touch each other and its edges.
QVBoxLayout* TightColumn(QWidget* column)
{
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

int TreeTypeOfTab(const QString& objectName)
{
    for (const tagTabInfo& tab : kTabs)
        if (objectName == QLatin1String(tab.objectName)) return tab.treeType;
    // An unknown name gives 0, the same value Initialize treats as no current tree.
    return 0;
}

}  // namespace

CViewWidget::CViewWidget(QWidget* parent) : QWidget(parent)
{
    // Registers the type name so ULONGLONG values can travel through queued signal connections.
    qRegisterMetaType<ULONGLONG>("ULONGLONG");
    m_trees[kPathIndex].treeType = kPathTree;
    m_trees[kFileTypeIndex].treeType = kFileTypeTree;
    m_trees[kDeletedIndex].treeType = kDeletedTree;
    m_treeDelegate = new CTreeItemDelegate(this);
    m_tableDelegate = new CTableItemDelegate(this);
    m_iconDelegate = new CListItemDelegate(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The 1-pixel gap between the columns is where paintEvent draws the vertical divider.
    layout->setSpacing(1);
    m_treeColumn = BuildTreeColumn();
    layout->addWidget(m_treeColumn);
    layout->addWidget(BuildListColumn(), 1);

    // Connections come after both columns are built because they need the widgets those builders
    // create.
    connect(m_treeDelegate, &CTreeItemDelegate::signalShowItemData, this, &CViewWidget::slotTreeDelegateShowItem);
    connect(m_treeDelegate, &CTreeItemDelegate::signalCheckStatus, this, &CViewWidget::slotTreeDelegateCheckStatus);
    connect(m_tableDelegate, &CTableItemDelegate::signalItemCheckStatus, this, &CViewWidget::slotTableItemCheckStatus);
    connect(m_iconDelegate, &CListItemDelegate::signalIconCheckStatus, this, &CViewWidget::slotTableItemCheckStatus);
    connect(m_header, &CTableViewHeader::sigSortChanged, this, &CViewWidget::slotSort);
    connect(m_header, &CTableViewHeader::signalRenameFile, this, &CViewWidget::slotRenameFile);
    connect(m_table, &QTableView::doubleClicked, this, &CViewWidget::slotTableRowDoubleClicked);
    connect(m_iconView, &QListView::doubleClicked, this, &CViewWidget::slotTableRowDoubleClicked);
    connect(m_table, &QTableView::entered, this, &CViewWidget::slotTableItemShowTips);
    connect(m_overlay, &CViewAnimationWidget::signalLoadDataFinished, this, &CViewWidget::slotLoadDataFinished);
    connect(m_allCheck, &QCheckBox::clicked, this, &CViewWidget::slotItemAllCheckStatus);
    connect(m_iconModeBtn, &CIconTextButton::clicked, this, &CViewWidget::slotIconModeBtn);
    connect(m_listModeBtn, &CIconTextButton::clicked, this, &CViewWidget::slotListModeBtn);
}

CViewWidget::~CViewWidget() { Uninitialize(true); }

QTreeView* CViewWidget::NewTreeView()
{
    auto* view = new QTreeView(this);
    view->setFixedWidth(300);
    view->setMinimumHeight(480);
    view->setHeaderHidden(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Mouse tracking delivers button-less moves to the delegate's editorEvent, which shows the
    // tips.
    view->setMouseTracking(true);
    view->setItemDelegate(m_treeDelegate);
    // The branch column of the current item takes the delegate's pale fill.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Highlight, QColor(232, 243, 254));
    view->setPalette(palette);
    // The viewport filter lets eventFilter forward Leave to the delegate.
    view->viewport()->installEventFilter(this);
    view->hide();
    connect(view, &QTreeView::collapsed, this, &CViewWidget::slotAdjustTreeView);
    connect(view, &QTreeView::expanded, this, &CViewWidget::slotAdjustTreeView);
    return view;
}

QWidget* CViewWidget::BuildTreeColumn()
{
    auto* column = new QWidget(this);
    QVBoxLayout* layout = TightColumn(column);
    m_tabRow = new QHBoxLayout;
    m_tabRow->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_tabRow);
    auto* trees = new QHBoxLayout;
    // One hidden view per tree, sharing a row with the no-data widget; InnerSwitchTreeModel shows
    // at most one view.
    for (TreeData& tree : m_trees) {
        tree.treeView = NewTreeView();
        trees->addWidget(tree.treeView);
    }
    m_treeNoData = new CViewTreeNoDataWidget(column);
    trees->addWidget(m_treeNoData);
    layout->addLayout(trees, 1);
    return column;
}

QWidget* CViewWidget::BuildListColumn()
{
    auto* column = new QWidget(this);
    QVBoxLayout* layout = TightColumn(column);

    m_table = new QTableView(column);
    m_table->setMouseTracking(true);
    m_header = new CTableViewHeader(Qt::Horizontal, this);
    m_header->setObjectName("file_table");
    m_header->setMouseTracking(true);
    m_table->setHorizontalHeader(m_header);
    m_table->setObjectName("file_list_show");
    m_table->setMinimumSize(720, 484);
    ApplyResultTableLook(m_table);
    // Columns can be resized only between 90 and 300 px.
    m_header->setMinimumSectionSize(90);
    m_header->setMaximumSectionSize(300);
    m_table->setItemDelegate(m_tableDelegate);
    m_table->viewport()->installEventFilter(this);
    m_overlay = new CViewAnimationWidget(column);
    m_overlay->hide();
    m_tableNoData = new CViewTableNoDataWidget(column);
    m_tableNoData->hide();
    layout->addWidget(m_table, 1);
    layout->addWidget(m_overlay, 1);
    layout->addWidget(m_tableNoData, 1);

    m_iconView = new QListView(column);
    m_iconView->setViewMode(QListView::IconMode);
    m_iconView->setResizeMode(QListView::Adjust);
    m_iconView->setMovement(QListView::Static);
    m_iconView->setSpacing(18);
    m_iconView->setMouseTracking(true);
    m_iconView->setMinimumSize(720, 484);
    m_iconView->setItemDelegate(m_iconDelegate);
    m_iconView->viewport()->installEventFilter(this);
    m_iconView->hide();
    layout->addWidget(m_iconView, 1);

    m_separator = new QFrame(column);
    m_separator->setObjectName("aboutFrameLine");
    m_separator->setFixedHeight(1);
    m_separator->setMinimumWidth(720);
    layout->addWidget(m_separator);

    const tagListModeBar bar = BuildListModeBar(column, QStringLiteral("  全选"));
    m_allCheck = bar.allCheck;
    m_iconModeBtn = bar.iconModeBtn;
    m_listModeBtn = bar.listModeBtn;
    layout->addLayout(bar.layout);
    return column;
}

void CViewWidget::CreateTabButtons(bool fileTypeFirst)
{
    static const int kPathFirst[] = {kPathTree, kFileTypeTree, kDeletedTree};
    static const int kFileTypeFirst[] = {kFileTypeTree, kPathTree, kDeletedTree};
    m_tabRow->addSpacing(5);
    // The tab order alone changes; each tab still maps to its own tree by type.
    for (int type : fileTypeFirst ? kFileTypeFirst : kPathFirst) {
        for (const tagTabInfo& tab : kTabs) {
            if (tab.treeType != type) continue;
            auto* button = new CButtonUnderlineWidget(this, 35, false);
            button->setObjectName(tab.objectName);
            button->SetBtnText(QString::fromUtf8(tab.text));
            button->ChangeBtnClicked(false, false);
            m_tabRow->addWidget(button);
            connect(button, &CButtonUnderlineWidget::signalBtnClicked, this, &CViewWidget::slotTreeBtnClicked);
            // Never null, because every type in kTabs is one of the types set on m_trees in the
            // constructor.
            Tree(type)->tabButton = button;
        }
    }
    m_tabRow->addSpacing(5);
}

TreeData* CViewWidget::Tree(int treeType)
{
    for (TreeData& tree : m_trees)
        if (tree.treeType == treeType) return &tree;
    return nullptr;
}

tagExportSelection CViewWidget::Selection(const TreeData& tree, QListModelCommon* list) const
{
    return tagExportSelection{tree.treeType,
                              list,
                              m_trees[kPathIndex].treeModel,
                              m_trees[kFileTypeIndex].treeModel,
                              m_trees[kDeletedIndex].treeModel,
                              false};
}

void CViewWidget::Initialize(bool firstIsFileType, bool expand)
{
    m_expand = expand;
    // 0 means the first call, so tabs are created once; later calls re-show the current tree,
    // forced even if unchanged.
    if (m_currentTree == 0) {
        m_currentTree = firstIsFileType ? kFileTypeTree : kPathTree;
        CreateTabButtons(firstIsFileType);
    }
    InnerTreeBtnClicked(m_currentTree, true);
}

void CViewWidget::SetData(QTreeItemModelEx* pathTree, QTreeItemModelEx* fileTypeTree, QTreeItemModelEx* deletedTree)
{
    QTreeItemModelEx* const models[] = {pathTree, fileTypeTree, deletedTree};
    for (size_t i = 0; i < m_trees.size(); ++i) {
        TreeData& tree = m_trees[i];
        tree.treeModel = models[i];
        tree.treeView->setModel(models[i]);
        // A null model leaves its tree with zero files and zero size.
        tree.fileCount = models[i] ? models[i]->GetFileItems() : 0;
        tree.totalSize = models[i] ? models[i]->GetAllFileSize() : 0;
    }
}

void CViewWidget::Uninitialize(bool all)
{
    // A running load is stopped on every call; the lists are freed only when all is true, as in
    // the destructor.
    StopLoading();
    if (!all) return;
    for (TreeData& tree : m_trees) ReleaseResultList(tree.pendingList);
    for (TreeData& tree : m_trees) ReleaseResultList(tree.currentList);
}

void CViewWidget::GetData(int& treeType, QListModelCommon*& list)
{
    treeType = m_currentTree;
    TreeData* tree = Current();
    list = tree ? tree->currentList : nullptr;
}

void CViewWidget::GetSelectFileInfo(unsigned long long& count, unsigned long long& size)
{
    count = size = 0;
    if (TreeData* tree = Current()) SelectedTotals(*tree, count, size);
}

void CViewWidget::selectedFirst()
{
    TreeData* tree = Current();
    // Acts only when the tree has no current item, so coming back to a tab keeps the item chosen
    // before.
    if (!tree || !tree->treeModel || tree->treeView->currentIndex().isValid()) return;
    auto* root = static_cast<QStandardItem*>(tree->treeModel->GetRootItem());
    if (root) slotTreeDelegateShowItem(root->index());
}

void CViewWidget::UpdateCounterInfo() { InnerUpdateCounterInfo(); }

void CViewWidget::slotTreeBtnClicked(bool)
{
    // Without a sender the name is empty, which maps to 0 and finds no tree.
    InnerTreeBtnClicked(TreeTypeOfTab(sender() ? sender()->objectName() : QString()), false);
    selectedFirst();
}

void CViewWidget::InnerTreeBtnClicked(int treeType, bool force)
{
    TreeData* shown = Tree(treeType);
    // A press on the current tab does nothing unless forced.
    if (!shown || (!force && treeType == m_currentTree)) return;
    // A tree left while its node loads lists that node again when it comes back.
    if (Loading() && Current()) Current()->shown = false;
    StopLoading();
    m_currentTree = treeType;
    // Other trees are hidden and their tabs unset; whether the shown tree's view appears is
    // decided in InnerSwitchTreeModel.
    for (TreeData& tree : m_trees) {
        if (&tree == shown) continue;
        tree.treeView->hide();
        if (tree.tabButton) tree.tabButton->ChangeBtnClicked(false, false);
    }
    InnerSwitchTreeModel(*shown);
}

void CViewWidget::InnerSwitchTreeModel(TreeData& tree)
{
    // Mode buttons follow the tree's own tableMode, which each tree keeps separately.
    m_listModeBtn->SetButtonCurrentShow(tree.tableMode);
    m_iconModeBtn->SetButtonCurrentShow(!tree.tableMode);
    if (tree.tabButton) tree.tabButton->ChangeBtnClicked(true, false);
    const bool hasItems = tree.treeModel && tree.treeModel->GetCount() != 0;
    // Three cases: the tree has items and a listing already shown, the tree has items but no
    // listing shown, or the tree is empty.
    if (tree.shown && hasItems) {
        AttachList(tree.currentList);
        ShowListView(tree.tableMode);
        // Section -1 clears the sort mark; the order passed is not used by the header.
        m_header->ChangeSortSign(-1, Qt::DescendingOrder);
        m_treeNoData->hide();
        m_tableNoData->hide();
        tree.treeView->show();
        SetAllCheckFrom(tree, tree.treeView->currentIndex());
        InnerUpdateCounterInfo();
    } else if (hasItems) {
        m_tableNoData->hide();
        tree.treeView->show();
        SetAllCheckFrom(tree, tree.treeView->currentIndex());
        m_treeNoData->hide();
        // A node chosen earlier whose listing was never shown, for instance left while loading, is
        // listed again.
        if (tree.currentNode) {
            StartLoad(tree);
        } else {
            // With no node chosen yet, an empty list stands in until an item is clicked.
            tree.shown = true;
            EnsureCurrentList(tree);
            AttachList(tree.currentList);
            ShowListView(tree.tableMode);
            m_header->ChangeSortSign(-1, Qt::DescendingOrder);
            InnerUpdateCounterInfo();
        }
        const QModelIndex root = tree.treeModel->index(0, 0);
        tree.treeView->expand(root);
        // With m_expand set, the path tree also opens the root's children, one level deep.
        if (tree.treeType == kPathTree && m_expand)
            for (int row = 0; row < tree.treeModel->rowCount(root); ++row)
                tree.treeView->expand(tree.treeModel->index(row, 0, root));
    } else {
        // An empty tree gets its list once; the placeholders replace both views.
        if (!tree.shown) {
            tree.shown = true;
            EnsureCurrentList(tree);
        }
        AttachList(tree.currentList);
        m_table->hide();
        m_iconView->hide();
        tree.treeView->hide();
        ShowTreePlaceholder(tree.treeType);
        ShowListPlaceholder(tree.tableMode);
        InnerUpdateCounterInfo();
    }
    // Column widths are applied again whichever case ran.
    SetResultColumnWidths(m_table);
}

void CViewWidget::ShowTreePlaceholder(int treeType)
{
    m_treeNoData->SetNoDataType(treeType);
    m_treeNoData->show();
}

void CViewWidget::ShowListPlaceholder(bool tableMode)
{
    m_tableNoData->Initialize(tableMode);
    m_tableNoData->show();
}

void CViewWidget::ShowListView(bool tableMode)
{
    m_table->setVisible(tableMode);
    m_iconView->setVisible(!tableMode);
}

void CViewWidget::AttachList(QListModelCommon* list)
{
    // Views are reset before the new model is set so nothing from the old list is kept in them.
    m_table->reset();
    m_iconView->reset();
    m_table->setModel(list);
    m_iconView->setModel(list);
}

void CViewWidget::EnsureCurrentList(TreeData& tree)
{
    // Lists are created lazily and freed through ReleaseResultList.
    if (!tree.currentList) tree.currentList = new QListModelCommon;
}

void CViewWidget::SetAllCheckFrom(const TreeData& tree, const QModelIndex& index)
{
    QStandardItem* node = index.isValid() && tree.treeModel ? tree.treeModel->itemFromIndex(index) : nullptr;
    // The box is checked only when the node is fully kChecked; any other state leaves it clear.
    m_allCheck->setChecked(node && tree.treeModel->GetCheck(node) == kChecked);
}

void CViewWidget::SetListControlsEnabled(bool enabled)
{
    m_iconModeBtn->setEnabled(enabled);
    m_listModeBtn->setEnabled(enabled);
    m_allCheck->setEnabled(enabled);
}

void CViewWidget::GiveListContext(const TreeData& tree, QListModelCommon* list) const
{
    // The list learns the tree's view mode before EngineLink gets its selection.
    list->m_bTableMode = tree.tableMode;
    EngineLink::GiveListSelection(list, Selection(tree, list));
}

// Overlay visibility is the loading flag: StartLoad shows it, and StopLoading and
// slotLoadDataFinished hide it.
bool CViewWidget::Loading() const { return !m_overlay->isHidden(); }

void CViewWidget::slotTreeDelegateShowItem(const QModelIndex& index)
{
    TreeData* tree = Current();
    // An index from another model than the current tree's is ignored.
    if (!tree || !tree->treeModel || index.model() != tree->treeModel) return;
    tree->currentIndex = index;
    // Stopping first frees the running listing's pendingList before a new node is chosen.
    StopLoading();
    SetAllCheckFrom(*tree, index);
    tree->currentNode = tree->treeModel->itemFromIndex(index);
    StartLoad(*tree);
    tree->treeView->setCurrentIndex(index);
}

void CViewWidget::StartLoad(TreeData& tree)
{
    // Both callers run StopLoading first, which frees any unfinished pendingList of the current
    // tree.
    tree.pendingList = new QListModelCommon;
    m_table->hide();
    m_iconView->hide();
    m_tableNoData->hide();
    m_overlay->show();
    // Mode buttons and select-all stay disabled until the listing finishes or is stopped.
    SetListControlsEnabled(false);
    m_overlay->Initialize(tree.treeType, tree.currentNode, tree.pendingList, m_trees[kPathIndex].treeModel,
                          m_trees[kFileTypeIndex].treeModel, m_trees[kDeletedIndex].treeModel);
    // Nothing counts as selected until the listing is shown, so the page cannot recover meanwhile.
    emit signalCheckStateChange(tree.fileCount, tree.totalSize, 0, 0, tree.treeModel->m_ullCheckedItems);
}

// Only asks the listing to stop; the overlay and lists stay until it ends or StopLoading runs.
void CViewWidget::AskLoadStop() { m_overlay->AskStop(); }

void CViewWidget::StopLoading()
{
    // Does nothing when no load is shown, which lets every switch call it unconditionally.
    if (!Loading()) return;
    // The task is left before pendingList is freed, since the listing writes into that list.
    m_overlay->Uninitialize();
    m_overlay->hide();
    if (TreeData* tree = Current()) ReleaseResultList(tree->pendingList);
    SetListControlsEnabled(true);
}

void CViewWidget::slotLoadDataFinished()
{
    TreeData* tree = Current();
    if (!tree || !tree->pendingList) return;
    QListModelCommon* loaded = tree->pendingList;
    GiveListContext(*tree, loaded);
    AttachList(loaded);
    m_overlay->hide();
    // An empty result shows the placeholder but still becomes currentList.
    if (loaded->GetItemCount() < 1) {
        m_table->hide();
        m_iconView->hide();
        ShowListPlaceholder(tree->tableMode);
    } else {
        QPixmapCache::clear();
        m_tableNoData->hide();
        ShowListView(tree->tableMode);
        m_header->ChangeSortSign(-1, Qt::DescendingOrder);
        SetResultColumnWidths(m_table);
    }
    // The old list is freed only after the new one is attached, so the views never hold a freed
    // model.
    ReleaseResultList(tree->currentList);
    tree->currentList = loaded;
    tree->pendingList = nullptr;
    // shown makes a later return to this tree reuse the list instead of loading again.
    tree->shown = true;
    SetListControlsEnabled(true);
    update();
    InnerUpdateCounterInfo();
}

// Signals of all three tree models and the current list are blocked during propagate, and the
// blockers lift at the brace. The views then repaint once.
template <typename Propagate>
void CViewWidget::PropagateChecks(const TreeData& tree, Propagate propagate)
{
    {
        const QSignalBlocker path(m_trees[kPathIndex].treeModel);
        const QSignalBlocker fileType(m_trees[kFileTypeIndex].treeModel);
        const QSignalBlocker deleted(m_trees[kDeletedIndex].treeModel);
        const QSignalBlocker list(tree.currentList);
        propagate();
    }
    tree.treeView->viewport()->update();
    m_table->viewport()->update();
    m_iconView->viewport()->update();
}

void CViewWidget::slotTreeDelegateCheckStatus(const QModelIndex& index)
{
    TreeData* tree = Current();
    if (!tree || !tree->treeModel || index.model() != tree->treeModel) return;
    // The listing reads the tree's check states on its own thread: it ends before they change.
    const bool wasLoading = Loading();
    StopLoading();
    QStandardItem* node = tree->treeModel->itemFromIndex(index);
    // Read before the click so the select-all box can be set to the opposite state afterwards.
    const bool wasChecked = tree->treeModel->GetCheck(node) == kChecked;
    PropagateChecks(*tree, [&] { EngineLink::ClickTreeCheck(node, Selection(*tree, tree->currentList)); });
    // A click on a node other than the listed one, or during a load that was just stopped, lists
    // that node afresh. Otherwise the list stays and only the box and counts change.
    if (index != tree->currentIndex || wasLoading) {
        slotTreeDelegateShowItem(index);
        return;
    }
    m_allCheck->setChecked(!wasChecked);
    InnerUpdateCounterInfo();
}

void CViewWidget::slotItemAllCheckStatus(bool)
{
    // Select-all acts as a click on the current node's box; an invalid currentIndex has no model
    // and is ignored.
    if (TreeData* tree = Current()) slotTreeDelegateCheckStatus(tree->currentIndex);
}

void CViewWidget::slotTableItemCheckStatus(const QModelIndex& index)
{
    TreeData* tree = Current();
    // Only rows of the current tree's list are handled.
    if (!tree || !tree->currentList || index.model() != tree->currentList) return;
    PropagateChecks(*tree, [&] { EngineLink::ClickListCheck(index.row(), Selection(*tree, tree->currentList)); });
    // Recomputed because one row can complete or break the node's full check.
    SetAllCheckFrom(*tree, tree->currentIndex);
    InnerUpdateCounterInfo();
}

void CViewWidget::SelectedTotals(const TreeData& tree, unsigned long long& count, unsigned long long& size) const
{
    EngineLink::SelectedTotals(Selection(tree, tree.currentList), count, size);
}

void CViewWidget::InnerUpdateCounterInfo()
{
    TreeData* tree = Current();
    if (!tree) return;
    unsigned long long count = 0, size = 0;
    SelectedTotals(*tree, count, size);
    emit signalCheckStateChange(tree->fileCount, tree->totalSize, count, size,
                                tree->treeModel ? tree->treeModel->m_ullCheckedItems : 0);
}

void CViewWidget::slotListModeBtn(bool) { SetViewMode(true); }

void CViewWidget::slotIconModeBtn(bool) { SetViewMode(false); }

void CViewWidget::SetViewMode(bool tableMode)
{
    TreeData* tree = Current();
    if (!tree) return;
    m_listModeBtn->SetButtonCurrentShow(tableMode);
    m_iconModeBtn->SetButtonCurrentShow(!tableMode);
    tree->tableMode = tableMode;
    // With no list or an empty list, the placeholder replaces both views; the tree tip is updated
    // but not shown here.
    if (!tree->currentList || tree->currentList->GetItemCount() < 1) {
        m_table->hide();
        m_iconView->hide();
        ShowListPlaceholder(tableMode);
        m_treeNoData->SetNoDataType(tree->treeType);
    } else {
        ShowListView(tableMode);
        GiveListContext(*tree, tree->currentList);
        // GiveListContext tells the list its new mode.
        QPixmapCache::clear();
    }
    m_iconModeBtn->update();
    m_listModeBtn->update();
    update();
}

void CViewWidget::slotSort(int section, Qt::SortOrder order)
{
    TreeData* tree = Current();
    // A negative section, from a press past the last column, is ignored.
    if (!tree || !tree->currentList || section < 0) return;
    tree->currentList->sort(section, order);
    m_header->ChangeSortSign(section, order);
}

void CViewWidget::slotAdjustTreeView(const QModelIndex& index)
{
    // Resizing after expand or collapse keeps the column as wide as the visible items.
    if (TreeData* tree = Current()) tree->treeView->resizeColumnToContents(index.column());
}

void CViewWidget::slotTableItemShowTips(const QModelIndex& index)
{
    QToolTip::hideText();
    // Tips show on entry only for the name and path columns.
    if (index.column() == kResultColumnName || index.column() == kResultColumnPath)
        ShowItemToolTip(ResultColumnText(index));
}

void CViewWidget::slotTableRowDoubleClicked(const QModelIndex& index) { emit signalPreviewFile(index); }

void CViewWidget::slotRenameFile() { emit signalRenameFile(true); }

bool CViewWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Views pass presses and moves over items to their delegate, but not the
    // leaving of the view: without it a tip or a pushed cursor would outlive the hover.
    if (event->type() == QEvent::Leave) {
        QAbstractItemView* const views[] = {m_trees[kPathIndex].treeView, m_trees[kFileTypeIndex].treeView,
                                            m_trees[kDeletedIndex].treeView, m_table, m_iconView};
        for (QAbstractItemView* view : views)
            if (watched == view->viewport() && view->model())
                view->itemDelegate()->editorEvent(event, view->model(), QStyleOptionViewItem(), QModelIndex());
    }
    return QWidget::eventFilter(watched, event);
}

void CViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The band starts just right of the tree column and is placed at the separator's y measured in
    // this widget, the list column's y plus the separator's. It is kBandHeight tall, behind the
    // mode bar.
    painter.fillRect(QRect(m_treeColumn->width() + 1, m_separator->parentWidget()->y() + m_separator->y(),
                           width() - m_treeColumn->width() - 1, kBandHeight),
                     QColor(249, 249, 249));
    painter.setPen(kLineColour);
    // A top line across the widget and the divider in the 1-pixel gap left by the layout's
    // spacing.
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(m_treeColumn->width(), 0, m_treeColumn->width(), height() - 1);
}
