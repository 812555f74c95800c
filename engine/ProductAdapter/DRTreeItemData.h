// Records of result-tree folder items. Files are not tree items: each folder
// keeps its files as a singly linked list of data-manager ids, newest first,
// and one check bit per listed file (bit i of byte i/8 for position i from
// the head).
//
// Check word: bits 0-1 the folder's check state, bits 2-31 the number of
// listed files, bits 32-63 the scan driver's bookkeeping. The check bits lie
// in the 8-byte field itself up to 32 files; from the 33rd file on the field
// holds a pointer to a heap array.
//
// Views: the desktop folder and the recycle bin's former folders list again
// files that are listed where they lie on the volume. A view folder (and all
// below it) counts these files for itself, but no folder above it counts them
// again; viewFiles says how many of a folder's own files are such links (a
// file recycled from the volume's top lies in the recycle-bin folder itself).
// Mirrors in the deleted-files tree take their folder's view mark.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

struct tagFILE_LINK {
    int64_t fileId = 0;
    tagFILE_LINK* next = nullptr;
};

// File-type tree link: also the path-tree folder that lists the file.
struct tagTYPE_FILE_LINK : tagFILE_LINK {
    void* pathItem = nullptr;
};

// Path-tree folder.
struct tagPATH_ITEM_DATA {
    int64_t fileId = 0;
    uint64_t checkWord = 0;
    uint64_t checkBits = 0;
    void* deletedMirror = nullptr;  // deleted-files tree item, once needed
    int32_t viewFiles = 0;
    int32_t totalFiles = -1;  // -1 until counted
    tagFILE_LINK* files = nullptr;
    bool view = false;
};

// Deleted-files and file-type tree folder.
struct tagGROUP_ITEM_DATA {
    uint64_t checkWord = 0;
    tagFILE_LINK* files = nullptr;  // tagTYPE_FILE_LINK in the file-type tree
    void* source = nullptr;         // mirrored path-tree item; all ones in the file-type tree
    uint64_t checkBits = 0;
    int32_t totalFiles = -1;
    int32_t viewFiles = 0;
    bool view = false;
};

namespace NORV {

inline constexpr uint64_t kCheckStateMask = 0x3;
inline constexpr uint32_t kInlineCheckBitFiles = 32;
inline void* const kNoSourceItem = reinterpret_cast<void*>(~static_cast<uintptr_t>(0));

inline uint32_t CheckWordCount(uint64_t checkWord) { return static_cast<uint32_t>((checkWord & 0xFFFFFFFFu) >> 2); }

// Bits 34-63: how many of the listed files are checked; bits 32-33 are
// flags that only the scan driver reads.
inline constexpr unsigned kCheckedCountShift = 34;

inline uint32_t CheckWordChecked(uint64_t checkWord) { return static_cast<uint32_t>(checkWord >> kCheckedCountShift); }

inline uint64_t WithCheckedCount(uint64_t checkWord, uint32_t checked)
{
    const uint64_t keep = (uint64_t(1) << kCheckedCountShift) - 1;
    const uint64_t capped = std::min<uint64_t>(checked, (uint64_t(1) << (64 - kCheckedCountShift)) - 1);
    return (checkWord & keep) | (capped << kCheckedCountShift);
}

}  // namespace NORV

#include "ProductAdapter/ITreeCtrl.h"

namespace NORV {

// Adds one file to a folder's count and makes room for its check bit. The
// heap array doubles when it fills, so a folder of n files costs O(n) copies.
// False, with nothing changed, when the count field is full.
bool AddFileCheckBit(uint64_t& checkWord, uint64_t& checkBits);
// The folder's check bits (inline or heap), or null without any; valid bits
// cover the listed count.
const uint8_t* CheckBitsOf(const uint64_t& checkWord, const uint64_t& checkBits);
// Frees heap bits; the count and bits become 0, the state bits and bits
// 32-63 of the check word stay.
void ClearFileCheckBits(uint64_t& checkWord, uint64_t& checkBits);
// Heap bytes held for a count above 32.
size_t CheckBitsHeapBytes(uint32_t count);

// The folder record's check word (tree types 1 to 3); false for others or null.
bool GetTreePara(void* itemData, int treeType, uint64_t& word);
// Stores the folder record's check word (tree types 1 to 3); false, with
// nothing stored, for others or null.
bool SetTreePara(void* itemData, int treeType, uint64_t word);
// The folder record's check bits; null for other tree types or null.
void* GetCheckState(void* itemData, int treeType);
// Whether the folder is a view or lists views among its own files.
bool ListsViews(void* itemData, int treeType);
// The first link of the folder record's own file list (tree types 1 to 3).
tagFILE_LINK* FileListOf(void* itemData, int treeType);

// Calls take(id) for each ticked file of the folder record's own list, in
// its order, while take answers true.
template <class Take>
void ForCheckedFiles(void* itemData, int treeType, Take take)
{
    uint64_t word = 0;
    if (!GetTreePara(itemData, treeType, word)) return;
    const uint32_t files = CheckWordCount(word);
    const auto* bits = static_cast<const uint8_t*>(GetCheckState(itemData, treeType));
    if (!bits || files == 0) return;
    uint32_t i = 0;
    for (tagFILE_LINK* link = FileListOf(itemData, treeType); link && i < files; link = link->next, ++i)
        if (((bits[i / 8] >> (i % 8)) & 1u) != 0 && !take(static_cast<unsigned long long>(link->fileId))) return;
}

// Files under `item`, its sub-folders included, each once: a view folder
// below a folder that is none adds nothing, and neither do the folder's own
// view links. Each folder's total is cached in its record and appended to its
// text as "(<n><label 12>)".
unsigned int GetFileSubFolder(ITreeCtrl* tree, void* item);
// The item's text without the file count GetFileSubFolder appended to it:
// the folder's own name, as a recovered folder is named.
std::string ItemTextWithoutTotal(ITreeCtrl* tree, void* item);

}  // namespace NORV
