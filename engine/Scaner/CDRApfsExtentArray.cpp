#include "Scaner/CDRApfsExtentArray.h"

#include <climits>

#include "FileInfo/IDRFileInfo.h"

namespace NORV {

namespace {

// Stored entries are little-endian whatever the host.
void PutLe64(uint8_t* at, uint64_t value)
{
    for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// sizeBytes rounded up to whole blocks, without wrapping.
uint64_t RoundedSize(uint64_t sizeBytes, uint64_t blockBytes)
{
    if (blockBytes == 0) return sizeBytes;
    const uint64_t blocks = sizeBytes / blockBytes + (sizeBytes % blockBytes != 0 ? 1 : 0);
    return blocks > UINT64_MAX / blockBytes ? UINT64_MAX : blocks * blockBytes;
}

}  // namespace

bool CDRApfsExtentArray::Write(IDRFileInfo& record, const std::vector<tagBTreeNodeFileBlocksEx>& extents)
{
    if (extents.empty() || extents.size() > static_cast<size_t>(INT_MAX) / kApfsExtentRecordBytes) return false;
    std::vector<uint8_t> bytes(extents.size() * kApfsExtentRecordBytes);
    uint8_t* at = bytes.data();
    for (const tagBTreeNodeFileBlocksEx& extent : extents) {
        PutLe64(at, static_cast<uint64_t>(extent.logicalOffsetBytes));
        PutLe64(at + 8, extent.physicalBlock);
        PutLe64(at + 16, extent.lengthBytes);
        at += kApfsExtentRecordBytes;
    }
    return record.SetCustomData(bytes.data(), static_cast<int>(bytes.size())) == 0;
}

CDRApfsExtentArray::ePlace CDRApfsExtentArray::Place(const std::vector<tagBTreeNodeFileBlocksEx>& extents,
                                                     const tagBTreeNodeFileBlocksEx& extent, uint64_t sizeBytes,
                                                     uint64_t blockBytes)
{
    const uint64_t start = static_cast<uint64_t>(extent.logicalOffsetBytes);
    if (extent.logicalOffsetBytes < 0 || start >= sizeBytes || extent.lengthBytes == 0) return kRefused;
    if (extents.empty()) return kFront;
    // Ends compared without wrapping: a damaged length must not come back round.
    const uint64_t end = extent.lengthBytes > UINT64_MAX - start ? UINT64_MAX : start + extent.lengthBytes;
    const tagBTreeNodeFileBlocksEx& first = extents.front();
    const uint64_t firstStart = static_cast<uint64_t>(first.logicalOffsetBytes);
    const uint64_t firstEnd = first.lengthBytes > UINT64_MAX - firstStart ? UINT64_MAX : firstStart + first.lengthBytes;
    const uint64_t rounded = RoundedSize(sizeBytes, blockBytes);
    if (end <= firstStart) return kFront;
    if (start < firstStart) return kRefused;
    if (start == firstStart) {
        // A second extent at the same offset counts only when it reaches
        // further than the first without passing the file's last block.
        if (firstEnd == rounded) return kRefused;
        if (end == rounded || (end < rounded && extent.lengthBytes > first.lengthBytes)) return kBack;
        return kRefused;
    }
    return start >= firstEnd ? kBack : kRefused;
}

}  // namespace NORV
