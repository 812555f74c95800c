// APFS chunk-info block (Apple File System Reference, chunk_info_block_t):
// the chunks one block describes, each with the block of its bitmap. All
// fields little-endian.
//
// | offset      | size | field |
// | 36          | 4    | cib_chunk_info_count |
// | 40 + 32 × i | 32   | chunk_info_t: ci_addr at 8, ci_bitmap_addr at 24 |
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace NORV {

enum class eApfsChunkInfoCheck {
    Ok,
    TooShort,  // less than the header
};

struct tagApfsChunkInfo {
    uint64_t firstBlock;   // ci_addr
    uint64_t bitmapBlock;  // ci_bitmap_addr; 0 when the chunk has none
};

class CDRApfsChunkInfoView {
public:
    static eApfsChunkInfoCheck Check(ByteSpan bytes);
    static std::optional<CDRApfsChunkInfoView> From(ByteSpan bytes);

    uint32_t Count() const { return ReadLe32(m_bytes, 36); }
    // Entry i when i is below the count and the entry lies inside the block.
    std::optional<tagApfsChunkInfo> Entry(uint32_t i) const;

private:
    explicit CDRApfsChunkInfoView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace NORV
