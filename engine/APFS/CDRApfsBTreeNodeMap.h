// An object-map leaf: one mapping per object id, the one with the greatest
// transaction id this leaf holds.
#pragma once

#include <unordered_map>
#include <vector>

#include "APFS/CDRApfsBTreeNode.h"

namespace NORV {

class CDRApfsBTreeNodeMap : public CDRApfsBTreeNode {
public:
    using CDRApfsBTreeNode::CDRApfsBTreeNode;

    int ParseAndClearBuffer() override;
    void ClearMapVec() override;
    int64_t GetBlockAddrInode(uint64_t oid) override;
    int GetBlockInodeVec(int i, apfs_omap_res& out) override;
    int GetBlockInodeVecSize() override { return static_cast<int>(m_records.size()); }

    // take: the records are swapped into out (the node keeps what out held);
    // otherwise appended to it. Returns out's count.
    int GetBlockAddrVec(std::vector<apfs_omap_res>& out, bool take);

private:
    void Insert(const apfs_omap_res& record);

    std::vector<apfs_omap_res> m_records;
    std::unordered_map<uint64_t, size_t> m_indexOfOid;
};

}  // namespace NORV
