// The columns of the result lists: one table holds each column's titles,
// widths, engine column and orders, so the model, the delegates, the header
// and the empty stand-in all read a column the same way. A column's text is
// the model's role ResultColumnRole(column). A new column takes its
// enumerator here, its row in ResultColumns.cpp and, when it sorts by a key of
// its own, that key and its two orders in ListRowOrder.
#pragma once

#include <QModelIndex>
#include <QString>

#include "ListRowOrder.h"

// In the order the tables show them.
enum eResultColumn : int {
    kResultColumnName,
    kResultColumnType,
    kResultColumnSize,
    kResultColumnDate,
    kResultColumnPath,
    kResultColumns  // how many
};

// The model's role of the first column's text; the others follow in column order.
inline constexpr int kFirstColumnRole = Qt::UserRole + 1;

struct ResultColumn {
    eResultColumn column;
    // The name column's title reads differently on the drawn header, the
    // model and the empty stand-in; each is kept as users have seen it.
    const char* title;       // drawn by the result header
    const char* modelTitle;  // the model's header data
    const char* emptyTitle;  // the empty stand-in's header
    // Pixels on the result browser and on the search results; 0 takes the rest.
    int width;
    int searchWidth;
    // The engine's index of the column in IListCtrl's texts.
    int engineColumn;
    ListRowLess ascending;
    ListRowLess descending;
};

// Null for a column outside the table.
const ResultColumn* ResultColumnAt(int column);
// The result column the engine's column index fills, or -1.
int ResultColumnOfEngine(int engineColumn);
// The model's role of the column's text.
inline int ResultColumnRole(int column) { return kFirstColumnRole + column; }
// The text of the index's column, empty outside the table.
QString ResultColumnText(const QModelIndex& index);
