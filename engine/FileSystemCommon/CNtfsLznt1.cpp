#include "FileSystemCommon/CNtfsLznt1.h"

#include <cstring>

namespace NORV {

namespace {

constexpr uint16_t kCompressedBit = 0x8000;
constexpr uint16_t kSizeMask = 0x0FFF;
constexpr size_t kHeaderBytes = 2;
// A stored chunk holds exactly one chunk of bytes: its size field is 0xFFF.
constexpr uint16_t kStoredSizeField = 0x0FFF;
constexpr unsigned kMinMatch = 3;

}  // namespace

size_t CNtfsLznt1::Decompress(ByteSpan compressed, uint8_t* out, size_t outBytes)
{
    if (!out) return 0;
    size_t in = 0;
    size_t produced = 0;
    while (compressed.size - in >= kHeaderBytes && outBytes - produced >= kChunkBytes) {
        const uint16_t header = ReadLe16(compressed, in);
        if (header == 0) break;
        const size_t body = static_cast<size_t>(header & kSizeMask) + 1;
        // The chunk must lie wholly inside what was read.
        if (body > compressed.size - in - kHeaderBytes) break;
        const ByteSpan chunk = compressed.Sub(in + kHeaderBytes, body);
        if ((header & kCompressedBit) == 0) {
            if ((header & kSizeMask) != kStoredSizeField) break;
            std::memcpy(out + produced, chunk.data, kChunkBytes);
        } else if (!DecodeChunk(chunk, out + produced)) {
            // What the damaged chunk wrote is kept; it and the rest stay as decoded.
            return produced + kChunkBytes;
        }
        produced += kChunkBytes;
        in += kHeaderBytes + body;
    }
    return produced;
}

bool CNtfsLznt1::DecodeChunk(ByteSpan chunk, uint8_t* out)
{
    size_t in = 0;
    size_t pos = 0;
    while (in < chunk.size) {
        const uint8_t flags = chunk.data[in++];
        for (unsigned bit = 0; bit < 8 && in < chunk.size; ++bit) {
            if ((flags & (1u << bit)) == 0) {
                if (pos >= kChunkBytes) return false;
                out[pos++] = chunk.data[in++];
                continue;
            }
            if (chunk.size - in < 2 || pos == 0) return false;
            const uint16_t token = ReadLe16(chunk, in);
            in += 2;
            // The displacement field widens as the position in the chunk
            // grows: 4 bits up to 16 bytes, one more each time it doubles.
            unsigned extra = 0;
            for (size_t p = pos - 1; p >= 16; p >>= 1) ++extra;
            const size_t displacement = static_cast<size_t>(token >> (12 - extra)) + 1;
            const size_t length = static_cast<size_t>(token & (0x0FFFu >> extra)) + kMinMatch;
            if (displacement > pos || length > kChunkBytes - pos) return false;
            // Overlapping copies repeat the pattern, so byte by byte.
            for (size_t i = 0; i < length; ++i, ++pos) out[pos] = out[pos - displacement];
        }
    }
    return true;
}

}  // namespace NORV
