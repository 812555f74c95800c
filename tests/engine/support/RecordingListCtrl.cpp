/*
 * Keeps the list's rows in a vector and answers the list-control interface from it. Row indices
 * are positions in the vector, so DeleteItem shifts every later row down by one. Every row access
 * first checks the index with Has, so an out-of-range row returns 0 or null instead of reading
 * past the vector.
 */
#include "RecordingListCtrl.h"

#include <algorithm>
#include <cstring>

#include "ProductAdapter/DRTreeListRecords.h"

std::vector<std::string> CRecordingListCtrl::Column(int column) const
{
    std::vector<std::string> texts;
    // One text per row, in row order.
    for (const Row& row : m_rows) texts.push_back(row.columns[static_cast<size_t>(column)]);
    return texts;
}

int CRecordingListCtrl::SetItemData(int row, void* data)
{
    if (!Has(row)) return 0;
    // Null data keeps the row's earlier data, yet still reports success.
    if (data) m_rows[static_cast<size_t>(row)].data = data;
    return 1;
}

void* CRecordingListCtrl::GetItemData(int row) { return Has(row) ? m_rows[static_cast<size_t>(row)].data : nullptr; }

int CRecordingListCtrl::GetCheck(int row) { return Has(row) ? m_rows[static_cast<size_t>(row)].check : 0; }

int CRecordingListCtrl::SetCheck(int row, E_ITEM_CHECK_STATE state)
{
    if (!Has(row)) return 0;
    m_rows[static_cast<size_t>(row)].check = state;
    return 1;
}

int CRecordingListCtrl::InsertItem(const tagLISTITEM* item)
{
    if (!item) return -1;
    Row row;
    // Only column 0 comes from the item; the other columns stay empty until SetItemText. The row
    // is always appended, and iItem is only kept in indexGiven.
    row.columns[0] = item->pszText ? item->pszText : "";
    row.image = item->iImage;
    row.data = item->lParam;
    row.recordKind = item->iRecordKind;
    row.indexGiven = item->iItem;
    m_rows.push_back(row);
    return static_cast<int>(m_rows.size()) - 1;
}

int CRecordingListCtrl::GetItemText(int row, int column, char* buffer, int size)
{
    if (!Has(row) || column < 0 || column > 4 || !buffer || size <= 0) return 0;
    const std::string& text = m_rows[static_cast<size_t>(row)].columns[static_cast<size_t>(column)];
    // Copies at most size - 1 bytes, e.g. "report.doc" with size 5 gives "repo" and a NUL.
    const size_t copied = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    return 1;
}

int CRecordingListCtrl::SetItemText(int row, int column, char* text)
{
    if (!Has(row)) return 0;
    // A column outside 0 to 4 changes nothing but still returns 1.
    if (column >= 0 && column <= 4)
        m_rows[static_cast<size_t>(row)].columns[static_cast<size_t>(column)] = text ? text : "";
    return 1;
}

int CRecordingListCtrl::DeleteItem(int row)
{
    if (!Has(row)) return 0;
    m_rows.erase(m_rows.begin() + row);
    return 1;
}

int CRecordingListCtrl::DeleteAllItems()
{
    m_rows.clear();
    return 1;
}
