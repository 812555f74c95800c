// APFS space manager (Apple File System Reference, spaceman_phys_t), the
// first 2520 bytes, and its main device's chunk-info block addresses. All
// fields little-endian.
//
// | offset | size | field |
// | 32     | 4    | sm_block_size |
// | 36     | 4    | sm_blocks_per_chunk |
// | 40     | 4    | sm_chunks_per_cib |
// | 80     | 4    | sm_dev[main].sm_addr_offset: where the address array lies |
// | 152    | 8    | sm_ip_block_count |
// | 176    | 8    | sm_ip_base |
#pragma once

#include <cstdint>
#include <optional>

#include "APFS/ApfsContainerTypes.h"
#include "ByteSpan.h"

namespace NORV {

enum class eApfsSpacemanCheck {
    Ok,
    TooShort,  // less than the kept 2520 bytes
};

class CDRApfsSpacemanView {
public:
    static eApfsSpacemanCheck Check(ByteSpan bytes);
    static std::optional<CDRApfsSpacemanView> From(ByteSpan bytes);

    uint32_t BlockSize() const { return ReadLe32(m_bytes, 32); }
    uint32_t BlocksPerChunk() const { return ReadLe32(m_bytes, 36); }
    uint32_t ChunksPerCib() const { return ReadLe32(m_bytes, 40); }
    uint32_t AddrOffset() const { return ReadLe32(m_bytes, 80); }
    uint64_t IpBlockCount() const { return ReadLe64(m_bytes, 152); }
    uint64_t IpBase() const { return ReadLe64(m_bytes, 176); }
    // Chunk-info block address i of the main device, when it lies inside the copy.
    std::optional<uint64_t> CibAddress(uint64_t i) const;

private:
    explicit CDRApfsSpacemanView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace NORV
