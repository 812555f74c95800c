// A structure node made by hand: its type, device position, index and the
// record information an MFT-record node would give (GetCustomInfo).
#pragma once

#include <cstdint>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "FileParser/CDRFileNode.h"

class CFakeStructureNode : public NORV::CDRFileNode, public NORV::CDRReference {
public:
    static NORV::CDRRefPtr<CFakeStructureNode> Make(const char* typeName, uint64_t position, uint64_t index = 0);

    unsigned long long GetNodeType() override { return m_type; }
    unsigned long long GetNodePosition() override { return m_position; }
    unsigned long long GetNodeIndex() override { return m_index; }
    void GetCustomInfo(void* out, int size) override;

    // The 40 bytes of an MFT record's information: cluster and record size,
    // real size, record number, parent, first cluster of its data.
    void SetRecordInfo(int32_t bytesPerCluster, int32_t recordBytes, uint64_t recordNumber, uint64_t firstCluster);

private:
    unsigned long long m_type = 0;
    unsigned long long m_position = 0;
    unsigned long long m_index = 0;
    std::vector<uint8_t> m_info;
};
