/*
 * Holds the table of result columns and the lookups over it: by column index, by the engine's
 * column index, and from a model index to its text role.
 */
#include "ResultColumns.h"

#include "ProductAdapter/DRTreeListRecords.h"
#include "ProductAdapter/IListCtrl.h"

namespace {

// Path takes the room the others leave.
// clang-format off
const ResultColumn kColumns[kResultColumns] = {
    {kResultColumnName, "文件名称", "文件名字", "文件名", 220, 320, kListColumnName, NameAscending, NameDescending},
    {kResultColumnType, "文件类型", "文件类型", "文件类型", 90, 130, kListColumnType, TypeAscending, TypeDescending},
    {kResultColumnSize, "文件大小", "文件大小", "文件大小", 90, 130, kListColumnSize, SizeAscending, SizeDescending},
    {kResultColumnDate, "修改日期", "修改日期", "修改日期", 150, 250, kListColumnDate, DateAscending, DateDescending},
    {kResultColumnPath, "文件路径", "文件路径", "文件路径", 0, 0, kListColumnPath, PathAscending, PathDescending},
};
// clang-format on

}  // namespace

// Both bounds are checked, so -1 or kResultColumns gives null.
const ResultColumn* ResultColumnAt(int column)
{
    return column >= 0 && column < kResultColumns ? &kColumns[column] : nullptr;
}

// Searches the five rows in order; the first with that engine index wins.
int ResultColumnOfEngine(int engineColumn)
{
    for (const ResultColumn& column : kColumns)
        if (column.engineColumn == engineColumn) return column.column;
    return -1;
}

// For example, an index in column 2 (size) reads role kFirstColumnRole + 2 from its model.
QString ResultColumnText(const QModelIndex& index)
{
    return ResultColumnAt(index.column()) ? index.data(ResultColumnRole(index.column())).toString() : QString();
}
