/*
 * Reads the held bytes as consecutive checkpoint-map blocks of the node's block size, gathers
 * their mappings in block order into one list, then frees the bytes. Later calls work from that
 * list alone. GetKeys reads the first block's count, so it answers only before parsing frees the
 * bytes. GetBlockAddrVec hands the list out by swap or by copy, and ClearMapVec drops it along
 * with what the base class clears.
 */
#include "APFS/CDRApfsBTreeNodeCheckPoint.h"

#include <algorithm>

#include "APFS/CDRApfsCheckpointMapView.h"

namespace NORV {

int CDRApfsBTreeNodeCheckPoint::ParseAndClearBuffer()
{
    // Once the bytes are freed, a repeat call only reports the count already gathered, so nothing
    // is added twice.
    if (!HasBuffer()) return static_cast<int>(m_mappings.size());
    const ByteSpan bytes(GetNodeBuffer(), static_cast<size_t>(GetNodeBufferSize()));
    const size_t blockBytes = static_cast<size_t>(BlockSize());
    // Only whole blocks are walked, and a block size of 0 reads nothing. For example, 10000 bytes
    // at 4096 per block read two blocks and leave the last 1808 bytes unread.
    for (size_t start = 0; blockBytes > 0 && bytes.Fits(start, blockBytes); start += blockBytes) {
        const std::optional<CDRApfsCheckpointMapView> block =
            CDRApfsCheckpointMapView::From(bytes.Sub(start, blockBytes));
        // The first block that does not read as a map ends the walk, so mappings in the blocks
        // after it are never gathered.
        if (!block) break;
        // A count above what its block holds yields only what the block holds.
        const uint32_t count = std::min(block->Count(), block->Capacity());
        for (uint32_t n = 0; n < count; ++n) m_mappings.push_back(block->Mapping(n));
    }
    FreeBuffer();
    return static_cast<int>(m_mappings.size());
}

int64_t CDRApfsBTreeNodeCheckPoint::GetKeys()
{
    // After ParseAndClearBuffer has freed the bytes this gives 0, whatever was parsed.
    if (!HasBuffer()) return 0;
    const std::optional<CDRApfsCheckpointMapView> first =
        CDRApfsCheckpointMapView::From(ByteSpan(GetNodeBuffer(), static_cast<size_t>(GetNodeBufferSize())));
    return first ? first->Count() : 0;
}

void CDRApfsBTreeNodeCheckPoint::ClearMapVec()
{
    CDRApfsBTreeNode::ClearMapVec();
    std::vector<apfs_checkpoint_mapping>().swap(m_mappings);
}

int CDRApfsBTreeNodeCheckPoint::GetBlockAddrVec(std::vector<apfs_checkpoint_mapping>& out, bool take)
{
    if (take)
        m_mappings.swap(out);
    else
        out.insert(out.end(), m_mappings.begin(), m_mappings.end());
    return static_cast<int>(out.size());
}

}  // namespace NORV
