// A result or drive list of the user interface as the engine fills it: rows
// of text columns, each carrying an engine row record.
#pragma once

#include <cstdint>

#include "ProductAdapter/ITreeCtrl.h"

// Mask of every row: text, image, parameter and state valid.
inline constexpr uint32_t kListItemMask = 15;

// Columns written with SetItemText; column 0 is the row text.
enum eListColumn : int {
    kListColumnName = 0,
    kListColumnType = 1,
    kListColumnSize = 2,
    kListColumnDate = 3,
    kListColumnPath = 4,
};

struct tagLISTITEM {
    uint32_t mask = 0;
    int32_t iItem = 0;  // the row count at the call: rows are appended
    int32_t iSubItem = 0;
    uint32_t state = 0;
    uint32_t stateMask = 0;
    char* pszText = nullptr;  // UTF-8 name column
    int32_t cchTextMax = 0;
    int32_t iImage = 0;
    void* lParam = nullptr;  // the row record, owned by the list from then on
    int32_t iIndent = 0;
    int32_t iGroupId = 0;
    uint32_t cColumns = 0;
    uint32_t* puColumns = nullptr;
    // 0 for folder and file rows, -1 for rows without a file record.
    int32_t iRecordKind = 0;
};

// Operations in the order of the interface's table; a row outside the list
// gives 0 or null and changes nothing.
class IListCtrl {
public:
    virtual unsigned int GetFileItems() = 0;
    virtual void SetFileItems(unsigned int count) = 0;
    virtual unsigned int GetFolderItems() = 0;
    virtual void SetFolderItems(unsigned int count) = 0;
    virtual unsigned long long GetAllFileSize() = 0;
    virtual void SetAllFileSize(unsigned long long bytes) = 0;
    virtual int GetItemCount() = 0;
    virtual void SetItemCount(int count) = 0;
    virtual int SetItemData(int row, void* data) = 0;
    virtual void* GetItemData(int row) = 0;
    virtual int GetSelectedCount() = 0;
    virtual int GetNextItem(int row, int flags) = 0;
    virtual int GetCheck(int row) = 0;
    virtual int SetCheck(int row, E_ITEM_CHECK_STATE state) = 0;
    // Appends a row; its index.
    virtual int InsertItem(const tagLISTITEM* item) = 0;
    virtual int InsertItem(int row, char* text) = 0;
    virtual int GetItemText(int row, int column, char* buffer, int size) = 0;
    virtual int SetItemText(int row, int column, char* text) = 0;
    virtual int DeleteItem(int row) = 0;
    // Rows only: the counters stay.
    virtual int DeleteAllItems() = 0;
    virtual int GetCountPerPage() = 0;
    virtual void Sort(int column, int order, int kind) = 0;
    // -1 when none.
    virtual int GetSelectedItem() = 0;

protected:
    ~IListCtrl() = default;
};
