// What the models read from the engine's record of a list row: the check
// bits in the top three bits of its first 32-bit word, whether a tree item
// stands behind it and the file identifier in its third 64-bit word. The rest
// belongs to the engine.
#pragma once

#include <cstdint>

#include "ProductAdapter/DRListRowData.h"

inline constexpr unsigned kRowCheckShift = 29;

inline int RowRecordCheck(const void* record)
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<const tagLIST_ROW_DATA*>(record)->first) >>
                            kRowCheckShift);
}

inline void SetRowRecordCheck(void* record, int state)
{
    auto* row = static_cast<tagLIST_ROW_DATA*>(record);
    const uint64_t bits = (static_cast<uint64_t>(state) & 0x7u) << kRowCheckShift;
    row->first = (row->first & ~(uint64_t(0x7) << kRowCheckShift)) | bits;
}

inline unsigned long long RowRecordFileId(const void* record)
{
    return static_cast<const tagLIST_ROW_DATA*>(record)->third;
}

// A folder's row names its tree item; a file's row names none.
inline bool RowRecordIsFolder(const void* record)
{
    return static_cast<const tagLIST_ROW_DATA*>(record)->item != nullptr;
}
