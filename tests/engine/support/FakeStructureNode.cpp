/*
 * Makes structure nodes by hand. Make stores a type, position and index, and SetRecordInfo fills a
 * 40-byte buffer that GetCustomInfo copies out.
 */
#include "FakeStructureNode.h"

#include <algorithm>
#include <cstring>

#include "DataRecoveryCommon/DRUtility.h"

using namespace NORV;

CDRRefPtr<CFakeStructureNode> CFakeStructureNode::Make(const char* typeName, uint64_t position, uint64_t index)
{
    CDRRefPtr<CFakeStructureNode> node = CDRRefPtr<CFakeStructureNode>::Adopt(new CFakeStructureNode());
    // The type id comes from the name through MakeFileTypeId.
    node->m_type = MakeFileTypeId(typeName);
    node->m_position = position;
    node->m_index = index;
    return node;
}

void CFakeStructureNode::GetCustomInfo(void* out, int size)
{
    if (!out || size <= 0) return;
    // Copies at most what is stored; a larger buffer keeps its remaining bytes, and before
    // SetRecordInfo nothing is copied.
    std::memcpy(out, m_info.data(), std::min(m_info.size(), static_cast<size_t>(size)));
}

void CFakeStructureNode::SetRecordInfo(int32_t bytesPerCluster, int32_t recordBytes, uint64_t recordNumber,
                                       uint64_t firstCluster)
{
    m_info.assign(40, 0);
    // Lays out bytes 0–3 as cluster size and bytes 4–7 as record size, then four 64-bit words at
    // 8, 16, 24 and 32, with the record number at 16 and the first cluster at 32.
    const uint64_t words[4] = {0, recordNumber, 5, firstCluster};
    std::memcpy(m_info.data(), &bytesPerCluster, 4);
    std::memcpy(m_info.data() + 4, &recordBytes, 4);
    std::memcpy(m_info.data() + 8, words, sizeof(words));
}
