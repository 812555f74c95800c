// The look the result table and its empty stand-in share.
#pragma once

class QTableView;

// Rows 36 high, no grid, no editing, whole-row selection, alternating colours.
void ApplyResultTableLook(QTableView* table);
// Each column at its width on the result browser, the one without a width taking the rest.
void SetResultColumnWidths(QTableView* table);
// The same at the columns' widths on the search results.
void SetSearchColumnWidths(QTableView* table);
