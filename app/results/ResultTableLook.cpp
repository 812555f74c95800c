/*
 * Styles result tables and sets their column widths from the ResultColumn entries, taking either
 * the browser widths or the search widths through a member pointer.
 */
#include "ResultTableLook.h"

#include <QHeaderView>
#include <QTableView>

#include "ResultColumns.h"

namespace {

// width points at one ResultColumn field. A width of 0 makes its column stretch, and any other
// value becomes a user-resizable starting width. The loop stops at the first header column that
// ResultColumnAt does not describe.
void SetColumnWidths(QTableView* table, int ResultColumn::*width)
{
    QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        const ResultColumn* shown = ResultColumnAt(column);
        if (!shown) break;
        if (shown->*width == 0) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
            continue;
        }
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, shown->*width);
    }
}

}  // namespace

void ApplyResultTableLook(QTableView* table)
{
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(36);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(false);
    table->setFocusPolicy(Qt::NoFocus);
    table->setAlternatingRowColors(true);
}

void SetResultColumnWidths(QTableView* table) { SetColumnWidths(table, &ResultColumn::width); }

void SetSearchColumnWidths(QTableView* table) { SetColumnWidths(table, &ResultColumn::searchWidth); }
