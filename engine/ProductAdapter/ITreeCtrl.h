// A result tree of the user interface as the engine fills it: folders are
// items carrying the engine's item record, files live inside those records.
#pragma once

#include <cstdint>

// Which result tree a call concerns.
enum E_TREE_TYPE : int {
    kTreePath = 1,
    kTreeDeleted = 2,
    kTreeFileType = 3,
};

// Check states of tree items and list rows; 3 to 5 change only what is drawn.
enum E_ITEM_CHECK_STATE : int {
    kItemUnchecked = 0,
    kItemPartlyChecked = 1,
    kItemChecked = 2,
    kItemSyncShown = 3,
    kItemShowChecked = 4,
    kItemShowUnchecked = 5,
};

// Parent handle that puts an item at the top of the tree, and the
// insert-after handle that puts it after the last child.
inline void* const kTreeRootHandle = reinterpret_cast<void*>(static_cast<intptr_t>(-0x10000));
inline void* const kTreeInsertLast = reinterpret_cast<void*>(static_cast<intptr_t>(-0xFFFE));

// Icon codes of the selected-image field and of the icon caches.
inline constexpr int kIconCodePlainFile = 2085136;
inline constexpr int kIconCodeFolder = 2085137;
inline constexpr int kIconCodeDrive = 2085138;

// Class icons of the file-type tree's class and format folders (iCategory).
inline constexpr int32_t kClassIconPictures = 1;
inline constexpr int32_t kClassIconDocuments = 2;
inline constexpr int32_t kClassIconVideos = 3;
inline constexpr int32_t kClassIconAudios = 4;
inline constexpr int32_t kClassIconMails = 5;
inline constexpr int32_t kClassIconArchives = 6;
inline constexpr int32_t kClassIconOther = 7;

// Mask of every insertion: text, image, selected image and parameter valid.
inline constexpr uint32_t kTreeInsertMask = 0x27;

struct tagTREEINSERTSTRUCT {
    void* hParent = nullptr;
    void* hInsertAfter = nullptr;
    uint32_t mask = 0;
    void* hItem = nullptr;
    uint32_t state = 0;
    uint32_t stateMask = 0;
    char* pszText = nullptr;  // UTF-8
    int32_t cchTextMax = 0;
    int32_t iImage = 0;
    int32_t iSelectedImage = 0;
    int32_t cChildren = 0;
    void* lParam = nullptr;  // the item record, owned by the engine
    int32_t iCategory = 0;   // class icon of file-type tree folders
};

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
