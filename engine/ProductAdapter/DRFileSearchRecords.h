// Records of the two searches over the path tree: the search by name, date
// and size (task 10) and the filter search by category, recent time and size
// band (task 11). The task copies its record byte for byte, so every text
// lives inside the record as a zero-terminated array; nothing points into
// the caller's memory, which may be gone before the task runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DataRecoveryCommon/DRUtility.h"
#include "ProductAdapter/IListCtrl.h"
#include "ProductAdapter/ITreeCtrl.h"

// The user interface's date: the engine's layout.
using tagDRVTIME = NORV::tagDRVTIME_;

inline constexpr size_t kSearchTextBytes = 256;
inline constexpr size_t kSearchPathBytes = 1024;

namespace NORV {

// Which of a file record's times the search's dates apply to.
enum eSearchTimeKind : uint32_t {
    kSearchAccessTime = 1,
    kSearchCreateTime = 3,
    // any other value: the modification time
};

struct tagFINDFILES_PARA_ {
    tagDRVTIME startDate{};
    tagDRVTIME endDate{};
    uint64_t largestSize = 0;
    uint64_t smallestSize = 0;
    uint32_t timeKind = 0;
    // Switches, non-zero = on.
    uint32_t byName = 0;
    uint32_t byLargestSize = 0;
    uint32_t bySmallestSize = 0;
    uint32_t byStartDate = 0;
    uint32_t byEndDate = 0;
    char name[kSearchTextBytes] = {};  // UTF-8
};

// Bits of the filter search's flag word.
enum eFilterFlag : uint32_t {
    kFilterTextDocuments = 1u << 0,
    kFilterSlideShows = 1u << 1,
    kFilterSpreadsheets = 1u << 2,
    kFilterPdf = 1u << 3,
    kFilterPictures = 1u << 4,
    kFilterAudio = 1u << 5,
    kFilterVideo = 1u << 6,
    kFilterOtherTypes = 1u << 7,
    kFilterExtension = 1u << 8,  // the extension written in the text
    kFilterLast3Days = 1u << 9,
    kFilterLastWeek = 1u << 10,
    kFilterLast15Days = 1u << 11,
    kFilterLastMonth = 1u << 12,
    kFilterDateRange = 1u << 13,
    kFilterSizeTo100K = 1u << 14,
    kFilterSize100KTo10M = 1u << 15,
    kFilterSize10MTo100M = 1u << 16,
    kFilterSize100MTo1G = 1u << 17,
    kFilterSizeFrom1G = 1u << 18,
    kFilterSizeRange = 1u << 19,
    kFilterFolders = 1u << 20,
};

struct tagFINDFILES_PARA_INNEW_ {
    tagDRVTIME startDate{};
    tagDRVTIME endDate{};
    uint64_t largestSize = 0;
    uint64_t smallestSize = 0;
    uint32_t flags = 0;
    char text[kSearchTextBytes] = {};  // UTF-8
};

}  // namespace NORV

// Search record (task 10).
struct tagFindFileShowListPara {
    NORV::tagFINDFILES_PARA_ criteria;
    void* pItem = nullptr;             // start folder in the path tree
    char path[kSearchPathBytes] = {};  // its path text, UTF-8
    ITreeCtrl* pTree = nullptr;        // the path tree
    IListCtrl* pList = nullptr;
    int32_t rowLayout = 1;
};

// Filter search record (task 11).
struct tagFindFileNewShowListPara {
    NORV::tagFINDFILES_PARA_INNEW_ criteria;
    void* pItem = nullptr;
    char path[kSearchPathBytes] = {};
    ITreeCtrl* pTree = nullptr;
    IListCtrl* pList = nullptr;
    int32_t rowLayout = 1;
};
