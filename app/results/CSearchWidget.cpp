/*
 * Shows the results of one search at a time. BeginSearch keeps the finished list as the previous
 * one, makes a fresh list and starts the runner on it. When the runner reports it is done,
 * slotSearchDataFinished binds the list to both the table and the icon view and shows the table,
 * or the no-data widget when nothing matched. Check changes from either delegate, the select-all
 * box and the header land in the current list and are reported through signalCheckStateChange.
 * Uninitialize decides which list survives, depending on whether a search was still running.
 */
#include "CSearchWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QPixmapCache>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include "CIconTextButton.h"
#include "CListItemDelegate.h"
#include "CSearchAnimationWidget.h"
#include "CSearchNoDataWidget.h"
#include "CTableItemDelegate.h"
#include "CTableViewHeader.h"
#include "EngineDriveCalls.h"
#include "EngineResultCalls.h"
#include "ExportSelection.h"
#include "ItemPaintSupport.h"
#include "ListModeBar.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ResultColumns.h"
#include "ResultListRelease.h"
#include "ResultTableLook.h"
#include "ResultTrees.h"

namespace {

constexpr int kBandHeight = 35;
const QColor kLineColour(232, 232, 232);

}  // namespace

CSearchWidget::CSearchWidget(QWidget* parent) : QWidget(parent)
{
    // ULONGLONG is registered with the meta-type system so that signalCheckStateChange, whose
    // arguments are all ULONGLONG, can travel over queued connections.
    qRegisterMetaType<ULONGLONG>("ULONGLONG");
    m_tableDelegate = new CTableItemDelegate(this);
    m_iconDelegate = new CListItemDelegate(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(0);
    m_runner = new CSearchAnimationWidget(this);
    m_runner->hide();
    m_noData = new CSearchNoDataWidget(this);
    m_noData->hide();
    BuildTable();
    BuildIconView();
    // All four views take the same stretch in one column and are shown or hidden in turn by the
    // search steps below.
    layout->addWidget(m_runner, 1, Qt::AlignCenter);
    layout->addWidget(m_noData, 1, Qt::AlignCenter);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_iconView, 1);
    layout->addLayout(BuildBottomBar());

    connect(m_runner, &CSearchAnimationWidget::signalSearchDataFinished, this, &CSearchWidget::slotSearchDataFinished);
    connect(m_table, &QTableView::doubleClicked, this, &CSearchWidget::slotRowDoubleClicked);
    connect(m_iconView, &QListView::doubleClicked, this, &CSearchWidget::slotRowDoubleClicked);
    connect(m_tableDelegate, &CTableItemDelegate::signalItemCheckStatus, this, &CSearchWidget::slotItemCheckStatus);
    connect(m_iconDelegate, &CListItemDelegate::signalIconCheckStatus, this, &CSearchWidget::slotItemCheckStatus);
    connect(m_allCheck, &QCheckBox::clicked, this, &CSearchWidget::slotSearchItemAllCheckStatus);
    connect(m_table, &QTableView::entered, this, &CSearchWidget::slotSearchTableItemShowTips);
    connect(m_listModeBtn, &CIconTextButton::clicked, this, &CSearchWidget::slotSearchListModeBtn);
    connect(m_iconModeBtn, &CIconTextButton::clicked, this, &CSearchWidget::slotSearchIconModeBtn);
    // Sorting goes through slotSort, which sorts the list model itself and draws the header's own
    // sort sign; the built-in indicator is turned off in BuildTable.
    connect(m_header, &CTableViewHeader::sigSortChanged, this, &CSearchWidget::slotSort);
}

CSearchWidget::~CSearchWidget()
{
    Uninitialize();
    ReleaseResultList(m_previousList);
    ReleaseResultList(m_currentList);
}

void CSearchWidget::BuildTable()
{
    m_table = new QTableView(this);
    m_table->setMinimumSize(1024, 484);
    m_table->setMouseTracking(true);
    m_table->setObjectName("file_list_show");
    m_table->setSortingEnabled(true);
    m_header = new CTableViewHeader(Qt::Horizontal, this);
    m_header->setFixedHeight(38);
    m_header->setSortIndicatorShown(false);
    m_header->setSectionsClickable(true);
    m_header->setMinimumSectionSize(130);
    m_header->setMaximumSectionSize(400);
    m_header->setMouseTracking(true);
    m_header->setObjectName("file_table");
    m_header->setHighlightSections(false);
    m_table->setHorizontalHeader(m_header);
    ApplyResultTableLook(m_table);
    m_table->setItemDelegate(m_tableDelegate);
    m_table->hide();
}

void CSearchWidget::BuildIconView()
{
    m_iconView = new QListView(this);
    m_iconView->setMinimumSize(1024, 484);
    m_iconView->setMouseTracking(true);
    m_iconView->setItemDelegate(m_iconDelegate);
    m_iconView->setViewMode(QListView::IconMode);
    m_iconView->setResizeMode(QListView::Adjust);
    m_iconView->setMovement(QListView::Static);
    m_iconView->setSpacing(12);
    m_iconView->hide();
}

QLayout* CSearchWidget::BuildBottomBar()
{
    const tagListModeBar bar = BuildListModeBar(this, QStringLiteral("全选"));
    m_allCheck = bar.allCheck;
    m_iconModeBtn = bar.iconModeBtn;
    m_listModeBtn = bar.listModeBtn;
    return bar.layout;
}

void CSearchWidget::SetData(QTreeItemModelEx* pathTree, QTreeItemModelEx* fileTypeTree, QTreeItemModelEx* deletedTree)
{
    m_pathTree = pathTree;
    m_fileTypeTree = fileTypeTree;
    m_deletedTree = deletedTree;
}

void CSearchWidget::BeginSearch()
{
    m_searching = true;
    // Every new search starts in table mode with the list button marked current, and the mode
    // buttons and the select-all box stay disabled until it finishes.
    m_listModeBtn->SetButtonCurrentShow(true);
    m_iconModeBtn->SetButtonCurrentShow(false);
    SetControlsEnabled(false);
    m_allCheck->setChecked(false);
    m_iconView->hide();
    m_table->hide();
    // The finished list stays alive until the search after this one starts.
    m_previousList = m_currentList;
    m_currentList = new QListModelCommon(this);
    m_currentList->m_bSortPath = true;
    m_runner->show();
    // All zeros clears the counts shown for the old list while the new one fills.
    emit signalCheckStateChange(0, 0, 0, 0, 0);
}

void CSearchWidget::Initialize(const QString& text, int kind)
{
    BeginSearch();
    // The text form passes the search kind along, and the criteria form below passes a filled
    // search structure instead; both search over the path tree into m_currentList.
    m_runner->Initialize(text, m_pathTree, m_currentList, kind);
}

void CSearchWidget::Initialize(const tagFINDFILES_PARA_NEW& criteria)
{
    BeginSearch();
    m_runner->Initialize(criteria, m_pathTree, m_currentList);
}

void CSearchWidget::AskSearchStop() { m_runner->AskStop(); }

void CSearchWidget::Uninitialize()
{
    m_runner->Uninitialize();
    if (m_searching) {
        // An interrupted search: its list goes, the one before comes back.
        ReleaseResultList(m_currentList);
        m_currentList = m_previousList;
        m_previousList = nullptr;
    } else {
        // After a finished search the current list stays and only the previous one is released.
        ReleaseResultList(m_previousList);
    }
    m_runner->hide();
    m_noData->hide();
    m_table->hide();
    m_iconView->hide();
}

void CSearchWidget::GetData(int& treeType, QListModelCommon*& list)
{
    treeType = kPathTree;
    list = m_currentList;
}

tagExportSelection CSearchWidget::Selection() const
{
    return tagExportSelection{kPathTree, m_currentList, m_pathTree, m_fileTypeTree, m_deletedTree, true};
}

void CSearchWidget::GetSelectFileInfo(unsigned long long& count, unsigned long long& size)
{
    count = 0;
    size = 0;
    if (m_currentList) EngineLink::SelectedTotals(Selection(), count, size);
}

void CSearchWidget::slotSearchDataFinished()
{
    // Resetting before setModel drops view state tied to the old list; both views then share the
    // same model.
    m_table->reset();
    m_iconView->reset();
    m_table->setModel(m_currentList);
    m_iconView->setModel(m_currentList);
    m_searching = false;
    // A search that found 12 items shows the table; one with 0 items, or with no list, shows the
    // no-data widget and leaves both views hidden.
    if (m_currentList && m_currentList->GetItemCount() > 0) {
        m_table->show();
        m_iconView->hide();
    } else {
        m_noData->show();
    }
    m_runner->hide();
    m_runner->Uninitialize();
    if (m_currentList) {
        // Right after a search nothing is checked, so the checked count, the checked size and the
        // last argument are 0; ReportChecks sends 1 in that last place.
        emit signalCheckStateChange(m_currentList->GetFileItems(), m_currentList->GetAllFileSize(), 0, 0, 0);
        // The list is put in table mode because the table is what was just shown.
        m_currentList->m_bTableMode = true;
        EngineLink::GiveListSelection(m_currentList, Selection());
    }
    // Qt's global pixmap cache is emptied here and again on each view-mode change.
    QPixmapCache::clear();
    SetControlsEnabled(true);
    emit signalSearchFinish(true);
    SetSearchColumnWidths(m_table);
}

void CSearchWidget::SetControlsEnabled(bool enabled)
{
    m_iconModeBtn->setEnabled(enabled);
    m_listModeBtn->setEnabled(enabled);
    m_allCheck->setEnabled(enabled);
}

void CSearchWidget::slotItemCheckStatus(const QModelIndex& index)
{
    // Indexes from any model other than the current list, such as a list replaced by a newer
    // search, are ignored.
    if (!m_currentList || index.model() != m_currentList) return;
    const int row = index.row();
    // Any state other than kChecked counts as unchecked, so a click checks it; only a checked row
    // is unchecked.
    const bool checking = m_currentList->GetCheck(row) != kChecked;
    m_currentList->SetCheckEx(row, checking ? kChecked : kUnchecked);
    bool all = checking;
    // The scan runs only when a row was just checked, and it stops at the first row that is not
    // checked. With three rows, two of them checked, checking the third scans all three and ticks
    // the select-all box; unchecking any row clears the box without a scan.
    for (int r = 0; all && r < m_currentList->GetItemCount(); ++r) all = m_currentList->GetCheck(r) == kChecked;
    m_allCheck->setChecked(all);
    m_table->viewport()->update();
    m_iconView->viewport()->update();
    ReportChecks();
}

void CSearchWidget::slotSearchItemAllCheckStatus(bool checked) { slotHeaderCheckStatusChanged(checked); }

void CSearchWidget::slotHeaderCheckStatusChanged(bool checked)
{
    if (!m_currentList) return;
    m_allCheck->setChecked(checked);
    for (int row = 0; row < m_currentList->GetItemCount(); ++row)
        m_currentList->SetCheck(row, checked ? kChecked : kUnchecked);
    m_table->viewport()->update();
    m_iconView->viewport()->update();
    ReportChecks();
}

void CSearchWidget::ReportChecks()
{
    // ReportChecks reads m_currentList with no null check of its own; both callers return early
    // when there is no list.
    unsigned long long count = 0, size = 0;
    GetSelectFileInfo(count, size);
    emit signalCheckStateChange(m_currentList->GetFileItems(), m_currentList->GetAllFileSize(), count, size, 1);
}

void CSearchWidget::slotSearchTableItemShowTips(const QModelIndex& index)
{
    QToolTip::hideText();
    // Tooltips appear only for the name and path columns; hovering any other cell just hides the
    // old tooltip.
    if (index.column() == kResultColumnName || index.column() == kResultColumnPath)
        ShowItemToolTip(ResultColumnText(index));
}

void CSearchWidget::slotSearchListModeBtn(bool) { SetViewMode(true); }

void CSearchWidget::slotSearchIconModeBtn(bool) { SetViewMode(false); }

void CSearchWidget::SetViewMode(bool tableMode)
{
    m_listModeBtn->SetButtonCurrentShow(tableMode);
    m_iconModeBtn->SetButtonCurrentShow(!tableMode);
    // The buttons always switch, but the views and the list's mode change only when the list has
    // items, so an empty result leaves the views hidden.
    if (m_currentList && m_currentList->GetItemCount() > 0) {
        m_table->setVisible(tableMode);
        m_iconView->setVisible(!tableMode);
        m_currentList->m_bTableMode = tableMode;
        QPixmapCache::clear();
    }
    update();
}

void CSearchWidget::slotSort(int column, Qt::SortOrder order)
{
    // A negative column, or having no list yet, leaves both the list and the header as they are.
    if (!m_currentList || column < 0) return;
    m_currentList->sort(column, order);
    m_header->ChangeSortSign(column, order);
}

void CSearchWidget::slotRowDoubleClicked(const QModelIndex& index) { emit signalPreviewFile(index); }

void CSearchWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(kLineColour);
    // A line is drawn along the top edge, over the layout's 1 px top margin.
    painter.drawLine(0, 0, width() - 1, 0);
    // The band fills the bottom 35 px: with a height of 600 it covers rows 565 to 599, and a line
    // is drawn along its top edge.
    const QRect band(0, height() - kBandHeight, width(), kBandHeight);
    painter.fillRect(band, QColor(249, 249, 249));
    painter.drawLine(band.topLeft(), band.topRight());
}
