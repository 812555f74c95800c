#include "FileParser/CDRChunkFileParser.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadBe32;

constexpr size_t kChunkHeaderBytes = 8;
// Length, type and CRC around the data.
constexpr unsigned long long kChunkFrameBytes = 12;
constexpr size_t kCrcBytes = 4;
// Chunk lengths are at most 2^31 - 1.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Chunk types are four letters; their case bits say critical, private and
// safe-to-copy, and any such chunk may be passed over by its length.
bool IsChunkType(const uint8_t* type)
{
    return IsLetter(type[0]) && IsLetter(type[1]) && IsLetter(type[2]) && IsLetter(type[3]);
}

}  // namespace

int CDRChunkFileParser::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    return std::memcmp(data, m_signature, kSignatureBytes) == 0 ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

int CDRChunkFileParser::Step(const uint8_t* bytes, size_t remaining, int)
{
    size_t signature = 0;
    if (m_fileSize == 0) {
        if (remaining < kSignatureBytes || std::memcmp(bytes, m_signature, kSignatureBytes) != 0) {
            return PARSER_STAT_END;
        }
        signature = kSignatureBytes;
    }
    const ByteSpan chunk(bytes, remaining);
    if (!chunk.Fits(signature, kChunkHeaderBytes)) return PARSER_STAT_END;
    const uint32_t length = ReadBe32(chunk, signature);
    const uint8_t* type = bytes + signature + 4;
    if (length > kMaxChunkLength || !IsChunkType(type)) return PARSER_STAT_END;
    const unsigned long long step = signature + length + kChunkFrameBytes;
    if (std::memcmp(type, m_endType, 4) != 0) {
        m_fileSize += step;
        m_nCurLength = step;
        return kGoOn;
    }
    if (length != 0 || !chunk.Fits(signature + kChunkHeaderBytes, kCrcBytes) ||
        std::memcmp(bytes + signature + kChunkHeaderBytes, m_endCrc, kCrcBytes) != 0) {
        return PARSER_STAT_END;
    }
    m_fileSize += step;
    return PARSER_STAT_COMPLETE;
}

}  // namespace NORV
