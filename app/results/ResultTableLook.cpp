#include "ResultTableLook.h"

#include <QHeaderView>
#include <QTableView>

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

void SetResultColumnWidths(QTableView* table)
{
    static const int kWidths[] = {220, 90, 90, 150};
    SetResultColumnWidths(table, kWidths);
}

void SetResultColumnWidths(QTableView* table, const int (&widths)[4])
{
    QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < 4 && column < header->count(); ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, widths[column]);
    }
    if (header->count() > 4) header->setSectionResizeMode(4, QHeaderView::Stretch);
}
