// A result or drive list of the user interface as the engine fills it: rows
// of text columns, each carrying an engine row record. The check states and
// the row record are declared only; ProductAdapter/DRTreeListRecords.h
// defines them.
#pragma once

enum E_ITEM_CHECK_STATE : int;
struct tagLISTITEM;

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
