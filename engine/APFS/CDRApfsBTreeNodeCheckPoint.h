// A run of checkpoint-map blocks read as one node: their mappings in order.
#pragma once

#include <unordered_map>
#include <vector>

#include "APFS/CDRApfsBTreeNode.h"

namespace NORV {

class CDRApfsBTreeNodeCheckPoint : public CDRApfsBTreeNode {
public:
    using CDRApfsBTreeNode::CDRApfsBTreeNode;

    int ParseAndClearBuffer() override;
    // cpm_count of the first block.
    int64_t GetKeys() override;
    void ClearMapVec() override;

    // As CDRApfsBTreeNodeMap::GetBlockAddrVec.
    int GetBlockAddrVec(std::vector<apfs_checkpoint_mapping>& out, bool take);
    int GetBlockAddrMap(std::unordered_map<uint64_t, uint64_t>&, bool) { return 0; }

private:
    std::vector<apfs_checkpoint_mapping> m_mappings;
};

}  // namespace NORV
