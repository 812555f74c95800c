// A result tree of the user interface as the engine fills it: folders are
// items carrying the engine's item record, files live inside those records.
// The tree types, check states and the insertion record are declared only;
// ProductAdapter/DRTreeListRecords.h defines them.
#pragma once

enum E_TREE_TYPE : int;
enum E_ITEM_CHECK_STATE : int;
struct tagTREEINSERTSTRUCT;

// Operations in the order of the interface's table; a null item gives 0 or
// null and changes nothing.
class ITreeCtrl {
public:
    virtual unsigned int GetFileItems() = 0;
    virtual void SetFileItems(unsigned int count) = 0;
    virtual unsigned int GetFolderItems() = 0;
    virtual void SetFolderItems(unsigned int count) = 0;
    virtual unsigned long long GetAllFileSize() = 0;
    virtual void SetAllFileSize(unsigned long long bytes) = 0;
    virtual int GetCount() = 0;
    virtual bool ItemHasChildren(void* item) = 0;
    virtual void* GetItemData(void* item) = 0;
    virtual int SetItemData(void* item, void* data) = 0;
    virtual void* InsertItem(tagTREEINSERTSTRUCT* insert) = 0;
    virtual int DeleteItem(void* item) = 0;
    virtual int RemoveChildItems(void* item) = 0;
    virtual void* TakeChildItem(void* item, int row, void*& data) = 0;
    virtual int DeleteAllItems() = 0;
    virtual int SetItemText(void* item, char* text) = 0;
    virtual int GetCheck(void* item) = 0;
    virtual int SetCheck(void* item, E_ITEM_CHECK_STATE state) = 0;
    // Code 4 the first child, any other code the next sibling.
    virtual void* GetNextItem(void* item, unsigned int code) = 0;
    virtual void* GetChildItem(void* item) = 0;
    virtual void* GetNextSiblingItem(void* item) = 0;
    virtual void* GetPrevSiblingItem(void* item) = 0;
    // Null for an item at the top.
    virtual void* GetParentItem(void* item) = 0;
    virtual void* GetFirstVisibleItem() = 0;
    virtual void* GetNextVisibleItem(void* item) = 0;
    virtual void* GetPrevVisibleItem(void* item) = 0;
    virtual void* GetLastVisibleItem() = 0;
    virtual void* GetSelectedItem() = 0;
    virtual void* GetDropHilightItem() = 0;
    // The first item ever inserted, null before.
    virtual void* GetRootItem() = 0;
    virtual int GetVisibleCount() = 0;
    virtual void SetTreeType(E_TREE_TYPE type) = 0;
    virtual E_TREE_TYPE GetTreeType() = 0;
    // UTF-8 text without a terminator when it fits in size bytes (1), else
    // nothing (0); callers pass a cleared buffer larger than size.
    virtual int GetItemText(void* item, char* buffer, int size) = 0;

protected:
    ~ITreeCtrl() = default;
};
