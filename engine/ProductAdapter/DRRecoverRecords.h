// Records of the recovery and of the file details: the recovery task's
// parameter record, the results page's progress record with its outcome
// blocks, and the detail record of one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ProductAdapter/DRAdapterRecords.h"

// The results page's progress record; the page owns it and the outcome array.
struct tagRecoverProgessInfo {
    uint8_t** outcomes = nullptr;  // outcomeCapacity slots, zeroed by the page
    uint32_t outcomeCapacity = 0;
    uint32_t outcomeCount = 0;     // next slot; counts every file, also past the capacity
    uint64_t untouched = 0;
    uint64_t bytesDone = 0;
    uint64_t currentSize = 0;
    char currentName[1024] = {};
};

namespace NORV {

// Parameter record of the recovery task; the page's copy lives on its stack
// until StartTask returns.
struct tagSTARTRECOVERPARA {
    std::string folder;  // the destination folder, UTF-8
    tagCALLFUNCTIONPARA selection;
    tagTreeListInfo views;
    std::string text2;
    tagRecoverProgessInfo* progress = nullptr;
    unsigned long long counters[4] = {0, 0, 0, 0};  // total bytes, largest (twice), file count
};

// Outcome block: outcome, name length + 1, size, packed extension id, name.
inline constexpr size_t kOutcomeHeaderBytes = 24;
inline constexpr int32_t kOutcomeSuccess = 0;
inline constexpr int32_t kOutcomeFailure = -1;

}  // namespace NORV

// The detail record of one file (FileInfo2StdInfo).
struct tagSTD_FILEINFO {
    uint64_t accessTime = 0;  // packed NORV::tagDRVTIME_
    uint64_t modifyTime = 0;
    uint64_t createTime = 0;
    uint64_t position = 0;
    uint64_t size = 0;
    uint64_t fileId = 0;
    uint16_t unused = 0;
    uint8_t type = 0;
    uint8_t deletedType = 0;
    int32_t itemKind = 0;
    char name[512] = {};
};
static_assert(offsetof(tagSTD_FILEINFO, type) == 50, "record layout");
static_assert(offsetof(tagSTD_FILEINFO, name) == 56, "record layout");

// What IsSavePathValid could report; it writes nothing.
struct tagPathValidInfo {
    int32_t reason = 0;
};
