// The extents of one APFS file as the fast scan keeps them in the file
// record's custom data: 24-byte entries (logical offset, physical block,
// length) that the file system lays out into the file's read stream.
//
// The array is not capped at what the record's exchange form can describe
// (1023 bytes, 42 entries): the record keeps custom data of any length, so a
// heavily fragmented file keeps every extent.
#pragma once

#include <cstdint>
#include <vector>

#include "FileSystem/CDRFileSystemApfs.h"

namespace NORV {

class IDRFileInfo;

class CDRApfsExtentArray {
public:
    // Where an extent joins an array.
    enum ePlace { kRefused, kFront, kBack };

    // Stores the array as the record's custom data; false when the record
    // cannot take it.
    static bool Write(IDRFileInfo& record, const std::vector<tagBTreeNodeFileBlocksEx>& extents);

    // Where extent joins the array of a file of sizeBytes whose blocks are
    // blockBytes long. It is compared with the first entry only: extents of
    // one file arrive in logical order, and the stream sorts them anyway.
    static ePlace Place(const std::vector<tagBTreeNodeFileBlocksEx>& extents, const tagBTreeNodeFileBlocksEx& extent,
                        uint64_t sizeBytes, uint64_t blockBytes);
};

}  // namespace NORV
