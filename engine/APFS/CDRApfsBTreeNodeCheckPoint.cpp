#include "APFS/CDRApfsBTreeNodeCheckPoint.h"

#include <algorithm>

namespace NORV {

namespace {

// checkpoint_map_phys_t: cpm_count at 36, the mappings from 40, 40 bytes each.
constexpr size_t kCountOffset = 36;
constexpr size_t kMappingsOffset = 40;
constexpr size_t kMappingBytes = 40;

apfs_checkpoint_mapping ReadMapping(ByteSpan block, size_t at)
{
    return {ReadLe32(block, at),      ReadLe32(block, at + 4),  ReadLe32(block, at + 8), ReadLe32(block, at + 12),
            ReadLe64(block, at + 16), ReadLe64(block, at + 24), ReadLe64(block, at + 32)};
}

}  // namespace

int CDRApfsBTreeNodeCheckPoint::ParseAndClearBuffer()
{
    if (!HasBuffer()) return static_cast<int>(m_mappings.size());
    const ByteSpan bytes(GetNodeBuffer(), static_cast<size_t>(GetNodeBufferSize()));
    const size_t blockBytes = static_cast<size_t>(BlockSize());
    // A count above what its block holds yields only what the block holds.
    const size_t capacity = blockBytes > kMappingsOffset ? (blockBytes - kMappingsOffset) / kMappingBytes : 0;
    for (size_t start = 0; blockBytes > 0 && bytes.Fits(start, blockBytes); start += blockBytes) {
        const ByteSpan block = bytes.Sub(start, blockBytes);
        const size_t count = std::min<size_t>(ReadLe32(block, kCountOffset), capacity);
        for (size_t n = 0; n < count; ++n)
            m_mappings.push_back(ReadMapping(block, kMappingsOffset + n * kMappingBytes));
    }
    FreeBuffer();
    return static_cast<int>(m_mappings.size());
}

int64_t CDRApfsBTreeNodeCheckPoint::GetKeys()
{
    if (!HasBuffer()) return 0;
    return ReadLe32(ByteSpan(GetNodeBuffer(), static_cast<size_t>(GetNodeBufferSize())), kCountOffset);
}

void CDRApfsBTreeNodeCheckPoint::ClearMapVec()
{
    CDRApfsBTreeNode::ClearMapVec();
    std::vector<apfs_checkpoint_mapping>().swap(m_mappings);
}

int CDRApfsBTreeNodeCheckPoint::GetBlockAddrVec(std::vector<apfs_checkpoint_mapping>& out, bool take)
{
    if (take) m_mappings.swap(out);
    else out.insert(out.end(), m_mappings.begin(), m_mappings.end());
    return static_cast<int>(out.size());
}

}  // namespace NORV
