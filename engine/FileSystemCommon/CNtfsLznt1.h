// LZNT1, the compression of NTFS compressed files ("[MS-XCA] Xpress
// Compression Algorithm", LZNT1 section). The input is a run of chunks, each
// with a 16-bit header (bit 15: compressed, bits 0-11: size - 3); chunk k
// decodes into output bytes [4096 k, 4096 (k + 1)). The input is untrusted:
// every copy is bounded by both buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteSpan.h"

namespace NORV {

class CNtfsLznt1 {
public:
    static constexpr size_t kChunkBytes = 4096;

    // Decodes `compressed` into `out`, which the caller has zeroed; bytes no
    // valid chunk reaches stay zero. Stops at a zero header, at the end of
    // either buffer, or at the first damaged chunk. Returns the output bytes
    // covered by the chunks decoded (whole chunks, zero-filled tails included).
    static size_t Decompress(ByteSpan compressed, uint8_t* out, size_t outBytes);

private:
    // One compressed chunk into `out` (4096 bytes); false when it is damaged.
    static bool DecodeChunk(ByteSpan chunk, uint8_t* out);
};

}  // namespace NORV
