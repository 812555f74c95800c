/*
 * Parses an object-map leaf's entries into records, keeping one record per object id, then frees
 * the bytes. Lookups by id go through an index from oid to position in the record list, and
 * lookups by position go through the list itself. The index and the list must stay in step, which
 * is why handing the records out by swap rebuilds the index.
 */
#include "APFS/CDRApfsBTreeNodeMap.h"

namespace NORV {

namespace {

// omap_key_t is ok_oid, ok_xid; omap_val_t is ov_flags, ov_size, ov_paddr.
constexpr size_t kOmapKeyBytes = 16;
constexpr size_t kOmapValueBytes = 16;

}  // namespace

int CDRApfsBTreeNodeMap::ParseAndClearBuffer()
{
    if (!HasBuffer()) return GetBlockInodeVecSize();
    const uint64_t keys = static_cast<uint64_t>(GetKeys());
    for (uint64_t i = 0; i < keys; ++i) {
        ByteSpan key, value;
        if (!GetEntry(i, key, value) || key.size < kOmapKeyBytes || value.size < kOmapValueBytes) continue;
        // The record fields, in order, are oid and xid from the key, then the 32-bit flags and
        // size and the 64-bit physical address from the value.
        Insert({ReadLe64(key, 0), ReadLe64(key, 8), ReadLe32(value, 0), ReadLe32(value, 4), ReadLe64(value, 8)});
    }
    FreeBuffer();
    return GetBlockInodeVecSize();
}

void CDRApfsBTreeNodeMap::Insert(const apfs_omap_res& record)
{
    auto found = m_indexOfOid.find(record.oid);
    // The bound check keeps a stale index entry from reaching past the record list.
    if (found != m_indexOfOid.end() && found->second < m_records.size()) {
        apfs_omap_res& kept = m_records[found->second];
        // The xids compare as signed, so an xid with its top bit set counts as older than any
        // other. A later record with an equal xid does not replace the first one.
        if (static_cast<int64_t>(record.xid) > static_cast<int64_t>(kept.xid)) kept = record;
        return;
    }
    m_indexOfOid[record.oid] = m_records.size();
    m_records.push_back(record);
}

void CDRApfsBTreeNodeMap::ClearMapVec()
{
    CDRApfsBTreeNode::ClearMapVec();
    std::vector<apfs_omap_res>().swap(m_records);
    m_indexOfOid.clear();
}

int64_t CDRApfsBTreeNodeMap::GetBlockAddrInode(uint64_t oid)
{
    auto found = m_indexOfOid.find(oid);
    if (found == m_indexOfOid.end() || found->second >= m_records.size()) return -1;
    return static_cast<int64_t>(m_records[found->second].paddr);
}

int CDRApfsBTreeNodeMap::GetBlockInodeVec(int i, apfs_omap_res& out)
{
    if (i < 0 || static_cast<size_t>(i) >= m_records.size()) return -1;
    out = m_records[i];
    return 0;
}

int CDRApfsBTreeNodeMap::GetBlockAddrVec(std::vector<apfs_omap_res>& out, bool take)
{
    if (take) {
        m_records.swap(out);
        m_indexOfOid.clear();
        // After the swap the node holds what out held, so the index is rebuilt from those records.
        // If an oid repeats, emplace keeps its first position.
        for (size_t i = 0; i < m_records.size(); ++i) m_indexOfOid.emplace(m_records[i].oid, i);
    } else {
        out.insert(out.end(), m_records.begin(), m_records.end());
    }
    return static_cast<int>(out.size());
}

}  // namespace NORV
