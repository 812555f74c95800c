// The record behind every row of the result list. Two layouts exist: the
// caller's row layout (non-zero: A) decides where the file id lies.
//   layout A: file id, tree item, position word
//   layout B: position word, tree item, file id
// The position word holds the file's position in its folder's file list in
// bits 0 to 28 (also its check-bit index); bits 29 to 31 belong to the list.
#pragma once

#include <cstdint>

struct tagLIST_ROW_DATA {
    uint64_t first = 0;
    void* item = nullptr;  // a folder row's tree item; null for file rows
    uint64_t third = 0;
};
static_assert(sizeof(tagLIST_ROW_DATA) == 24, "rows and copied row records share one size");

namespace NORV {

inline constexpr uint32_t kRowPositionMask = 0x1FFFFFFFu;
inline constexpr int64_t kRowNoFileId = -1;

inline tagLIST_ROW_DATA MakeListRowData(bool layoutA, int64_t fileId, void* item, uint32_t position)
{
    tagLIST_ROW_DATA row;
    const uint64_t id = static_cast<uint64_t>(fileId);
    const uint64_t word = position & kRowPositionMask;
    row.first = layoutA ? id : word;
    row.item = item;
    row.third = layoutA ? word : id;
    return row;
}

inline int64_t ListRowFileId(const tagLIST_ROW_DATA& row, bool layoutA)
{
    return static_cast<int64_t>(layoutA ? row.first : row.third);
}

inline uint32_t ListRowPosition(const tagLIST_ROW_DATA& row, bool layoutA)
{
    return static_cast<uint32_t>(layoutA ? row.third : row.first) & kRowPositionMask;
}

}  // namespace NORV
