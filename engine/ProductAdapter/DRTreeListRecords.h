// The vocabulary of the engine's result trees and lists: which tree, the
// check states, the handles, icon codes and columns, and the records an item
// or a row is inserted with. The interfaces themselves (ITreeCtrl.h,
// IListCtrl.h) only declare these, so a header that offers them offers none
// of this.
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
