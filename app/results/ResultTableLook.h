// The look the result table and its empty stand-in share.
#pragma once

class QTableView;

constexpr int kResultColumns = 5;

// Rows 36 high, no grid, no editing, whole-row selection, alternating colours.
void ApplyResultTableLook(QTableView* table);
// Columns 0 to 3 at 220, 90, 90 and 150 pixels; the path column stretches.
void SetResultColumnWidths(QTableView* table);
// Columns 0 to 3 at these widths; the path column stretches.
void SetResultColumnWidths(QTableView* table, const int (&widths)[4]);
