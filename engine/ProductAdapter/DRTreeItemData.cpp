/*
 * Keeps the check word and check bits of folder records and counts the files under a folder.
 * AddFileCheckBit grows a folder's bits from the 8-byte field itself to a zeroed heap array that
 * doubles, and CheckBitsOf and ClearFileCheckBits tell inline from heap by the same listed count,
 * so that count must only change through these functions. GetFileSubFolder walks a tree once,
 * caches each folder's total in totalFiles and appends it to the item text; ItemTextWithoutTotal
 * strips that suffix again by the cached total.
 */
#include "ProductAdapter/DRTreeItemData.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRTreeListRecords.h"

namespace NORV {

namespace {

// Bits 2-31 of the check word hold the listed count, so SetCount replaces only them; kMaxCount is
// the largest 30-bit count.
constexpr uint64_t kCountMask = 0xFFFFFFFCu;
constexpr uint32_t kMaxCount = 0x3FFFFFFFu;
// Smallest heap array; CheckBitsHeapBytes doubles from here.
constexpr size_t kFirstHeapBytes = 8;
// Item texts are read into a cleared buffer larger than the size passed.
constexpr int kItemTextBytes = 512;

// Once the count passes kInlineCheckBitFiles, the check-bits field holds this pointer instead of
// bits.
uint8_t* HeapBits(uint64_t checkBits) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(checkBits)); }

void SetCount(uint64_t& checkWord, uint32_t count)
{
    checkWord = (checkWord & ~kCountMask) | (static_cast<uint64_t>(count) << 2);
}

// A null result, for a null record or another tree type, marks an item that is neither counted nor
// walked into.
int32_t* TotalCacheOf(void* itemData, int treeType)
{
    if (!itemData) return nullptr;
    if (treeType == kTreePath) return &static_cast<tagPATH_ITEM_DATA*>(itemData)->totalFiles;
    if (treeType == kTreeDeleted || treeType == kTreeFileType)
        return &static_cast<tagGROUP_ITEM_DATA*>(itemData)->totalFiles;
    return nullptr;
}

// What a folder record tells its count: its cache, whether it is a view and
// how many of its own files it counts.
struct tagFolderCount {
    int32_t* cache = nullptr;
    bool view = false;
    uint64_t ownFiles = 0;
};

tagFolderCount FolderCountOf(void* itemData, int treeType)
{
    tagFolderCount count;
    count.cache = TotalCacheOf(itemData, treeType);
    if (!count.cache) return count;
    int32_t viewFiles = 0;
    if (treeType == kTreePath) {
        const auto* data = static_cast<tagPATH_ITEM_DATA*>(itemData);
        count.view = data->view;
        viewFiles = data->viewFiles;
    } else {
        const auto* data = static_cast<tagGROUP_ITEM_DATA*>(itemData);
        count.view = data->view;
        viewFiles = data->viewFiles;
    }
    uint64_t word = 0;
    // Example: 10 listed files, 3 of them view links, in a folder that is no view gives 7 own
    // files; a view keeps all 10; min keeps the result from dropping below 0.
    const uint64_t listed = GetTreePara(itemData, treeType, word) ? CheckWordCount(word) : 0;
    // A view counts every file it lists; another folder leaves out the views among its own.
    const uint64_t views = count.view ? 0 : static_cast<uint64_t>(std::max(viewFiles, 0));
    count.ownFiles = listed - std::min(listed, views);
    return count;
}

// What a sub-folder adds to its parent's total.
uint64_t ChildShare(bool parentIsView, const tagFolderCount& child)
{
    // Example: a view child counting 5 under a plain folder adds 0; under a view parent it adds 5.
    return child.view && !parentIsView ? 0 : static_cast<uint64_t>(*child.cache);
}

std::string ItemText(ITreeCtrl* tree, void* item)
{
    // The zeroed buffer is 4 bytes larger than the size passed, so the text always ends in a zero
    // and strnlen stays inside it.
    char text[kItemTextBytes + 4] = {};
    tree->GetItemText(item, text, kItemTextBytes);
    return std::string(text, strnlen(text, sizeof(text)));
}

// Example: a total of 42 gives "(42", the files label, then ")".
std::string TotalSuffix(int32_t total) { return "(" + std::to_string(total) + GetNodeLabel(kLabelFiles) + ")"; }

void StoreTotal(ITreeCtrl* tree, void* item, int32_t* cache, uint64_t total)
{
    *cache = static_cast<int32_t>(std::min<uint64_t>(total, INT32_MAX));
    std::string text = ItemText(tree, item) + TotalSuffix(*cache);
    tree->SetItemText(item, &text[0]);
}

}  // namespace

size_t CheckBitsHeapBytes(uint32_t count)
{
    // Example: 33 files need 5 bytes, which rounds to 8; 64 files need 9, which rounds to 16.
    const size_t needed = count / 8 + 1;
    size_t bytes = kFirstHeapBytes;
    while (bytes < needed) bytes *= 2;
    return bytes;
}

bool AddFileCheckBit(uint64_t& checkWord, uint64_t& checkBits)
{
    const uint32_t count = CheckWordCount(checkWord);
    // A full count returns false before anything is touched.
    if (count >= kMaxCount) return false;
    if (count == 0) {
        checkBits = 0;
    } else if (count >= kInlineCheckBitFiles &&
               (count == kInlineCheckBitFiles || CheckBitsHeapBytes(count + 1) > CheckBitsHeapBytes(count))) {
        const size_t bytes = CheckBitsHeapBytes(count + 1);
        uint8_t* grown = new uint8_t[bytes]();
        if (count == kInlineCheckBitFiles) {
            // The 32 inline bits fill the first 4 bytes of the array.
            std::memcpy(grown, &checkBits, kInlineCheckBitFiles / 8);
        } else {
            // The old heap array is copied whole before it is freed.
            std::memcpy(grown, HeapBits(checkBits), CheckBitsHeapBytes(count));
            delete[] HeapBits(checkBits);
        }
        checkBits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(grown));
    }
    SetCount(checkWord, count + 1);
    return true;
}

const uint8_t* CheckBitsOf(const uint64_t& checkWord, const uint64_t& checkBits)
{
    // Up to 32 files, the bits are the field's own bytes.
    if (CheckWordCount(checkWord) <= kInlineCheckBitFiles) return reinterpret_cast<const uint8_t*>(&checkBits);
    return HeapBits(checkBits);
}

void ClearFileCheckBits(uint64_t& checkWord, uint64_t& checkBits)
{
    // Only a count above 32 owns a heap array.
    if (CheckWordCount(checkWord) > kInlineCheckBitFiles) delete[] HeapBits(checkBits);
    checkBits = 0;
    SetCount(checkWord, 0);
}

bool GetTreePara(void* itemData, int treeType, uint64_t& word)
{
    if (!itemData) return false;
    if (treeType == kTreePath) {
        word = static_cast<tagPATH_ITEM_DATA*>(itemData)->checkWord;
        return true;
    }
    if (treeType == kTreeDeleted || treeType == kTreeFileType) {
        word = static_cast<tagGROUP_ITEM_DATA*>(itemData)->checkWord;
        return true;
    }
    return false;
}

bool SetTreePara(void* itemData, int treeType, uint64_t word)
{
    if (!itemData) return false;
    if (treeType == kTreePath) {
        static_cast<tagPATH_ITEM_DATA*>(itemData)->checkWord = word;
        return true;
    }
    if (treeType == kTreeDeleted || treeType == kTreeFileType) {
        static_cast<tagGROUP_ITEM_DATA*>(itemData)->checkWord = word;
        return true;
    }
    return false;
}

void* GetCheckState(void* itemData, int treeType)
{
    if (!itemData) return nullptr;
    if (treeType == kTreePath) {
        auto* data = static_cast<tagPATH_ITEM_DATA*>(itemData);
        return const_cast<uint8_t*>(CheckBitsOf(data->checkWord, data->checkBits));
    }
    if (treeType == kTreeDeleted || treeType == kTreeFileType) {
        auto* data = static_cast<tagGROUP_ITEM_DATA*>(itemData);
        return const_cast<uint8_t*>(CheckBitsOf(data->checkWord, data->checkBits));
    }
    return nullptr;
}

tagFILE_LINK* FileListOf(void* itemData, int treeType)
{
    // Any tree type but the path tree reads the group record's list.
    if (treeType == kTreePath) return static_cast<tagPATH_ITEM_DATA*>(itemData)->files;
    return static_cast<tagGROUP_ITEM_DATA*>(itemData)->files;
}

bool ListsViews(void* itemData, int treeType)
{
    if (!itemData) return false;
    if (treeType == kTreePath) {
        const auto* data = static_cast<tagPATH_ITEM_DATA*>(itemData);
        return data->view || data->viewFiles > 0;
    }
    if (treeType == kTreeDeleted || treeType == kTreeFileType) {
        const auto* data = static_cast<tagGROUP_ITEM_DATA*>(itemData);
        return data->view || data->viewFiles > 0;
    }
    return false;
}

std::string ItemTextWithoutTotal(ITreeCtrl* tree, void* item)
{
    if (!tree || !item) return std::string();
    std::string text = ItemText(tree, item);
    const int32_t* cache = TotalCacheOf(tree->GetItemData(item), tree->GetTreeType());
    // An uncounted folder has no suffix, so its text comes back whole; otherwise the suffix is
    // removed only if the text ends with the one for the cached total.
    if (!cache || *cache == -1) return text;
    const std::string suffix = TotalSuffix(*cache);
    if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
        text.resize(text.size() - suffix.size());
    return text;
}

unsigned int GetFileSubFolder(ITreeCtrl* tree, void* item)
{
    if (!tree || !item) return 0;
    const int treeType = tree->GetTreeType();
    int32_t* cache = TotalCacheOf(tree->GetItemData(item), treeType);
    if (!cache) return 0;
    // A cached total returns at once, without a walk.
    if (*cache != -1) return static_cast<unsigned int>(*cache);

    // Post-order walk with an explicit stack: a deep tree cannot overflow the stack.
    struct tagFrame {
        void* item;
        tagFolderCount count;
        void* nextChild;
        uint64_t total;
    };
    const tagFolderCount top = FolderCountOf(tree->GetItemData(item), treeType);
    std::vector<tagFrame> stack;
    // Each frame starts from its folder's own files and adds each child's share as that child
    // finishes.
    stack.push_back({item, top, tree->GetChildItem(item), top.ownFiles});
    for (;;) {
        tagFrame& frame = stack.back();
        if (void* child = frame.nextChild) {
            frame.nextChild = tree->GetNextSiblingItem(child);
            const tagFolderCount childCount = FolderCountOf(tree->GetItemData(child), treeType);
            // A child without a count record is skipped together with its subtree.
            if (!childCount.cache) continue;
            // A child counted earlier adds its cached total without being walked again.
            if (*childCount.cache != -1) {
                frame.total += ChildShare(frame.count.view, childCount);
                continue;
            }
            stack.push_back({child, childCount, tree->GetChildItem(child), childCount.ownFiles});
            continue;
        }
        // Copied before pop_back, which ends the reference's life.
        const tagFrame done = frame;
        stack.pop_back();
        // Storing the total also appends it to the item text, before the parent takes its share.
        StoreTotal(tree, done.item, done.count.cache, done.total);
        if (stack.empty()) return static_cast<unsigned int>(*done.count.cache);
        stack.back().total += ChildShare(stack.back().count.view, done.count);
    }
}

}  // namespace NORV
