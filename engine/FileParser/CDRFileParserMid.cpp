/*
 * Recognizes Standard MIDI files by "MThd" at their start and measures them chunk by chunk. Each
 * Step reads one chunk: the first must be the header, whose track count sets how many "MTrk"
 * chunks remain. Every chunk adds its 8-byte header plus its stated length to the size. The walk
 * completes when the last track is counted, and ends at a malformed chunk or once the size passes
 * kMaxFileSize.
 */
#include "FileParser/CDRFileParserMid.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadBe16;
using ondisk::ReadBe32;

std::atomic<long long> g_DocNode{0};

constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kHeaderChunkBytes = 14;
constexpr uint32_t kHeaderDataBytes = 6;

// Chunk types are four printable ASCII characters; unknown ones are
// passed over by their length.
bool IsChunkType(const uint8_t* type)
{
    for (int i = 0; i < 4; ++i) {
        if (type[i] < 0x20 || type[i] > 0x7E) return false;
    }
    return true;
}

bool IsHeaderChunk(const uint8_t* bytes, size_t length)
{
    return length >= kHeaderChunkBytes && std::memcmp(bytes, "MThd", 4) == 0 &&
           ReadBe32(ByteSpan(bytes, length), 4) >= kHeaderDataBytes;
}

}  // namespace

CDRFileParserMid::CDRFileParserMid(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserMid::~CDRFileParserMid()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

int CDRFileParserMid::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    return std::memcmp(data, "MThd", 4) == 0 ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserMid::Step(const uint8_t* bytes, size_t remaining, int)
{
    const ByteSpan chunk(bytes, remaining);
    // The running size is 0 only before the header has been taken, so it marks the first call.
    const bool first = m_fileSize == 0;
    if (first ? !IsHeaderChunk(bytes, remaining) : !chunk.Fits(0, kChunkHeaderBytes) || !IsChunkType(bytes)) {
        return PARSER_STAT_END;
    }
    // A track stating 100 data bytes takes 108; after a 14-byte header chunk the size is then 122.
    const unsigned long long length = kChunkHeaderBytes + static_cast<unsigned long long>(ReadBe32(chunk, 4));
    m_fileSize += length;
    m_nCurLength = length;
    if (first) {
        m_tracksLeft = ReadBe16(chunk, 10);
    } else if (std::memcmp(bytes, "MTrk", 4) == 0) {
        --m_tracksLeft;
    }
    // A header naming 0 tracks completes right after itself.
    if (m_tracksLeft == 0) return PARSER_STAT_COMPLETE;
    return m_fileSize > kMaxFileSize ? PARSER_STAT_END : kGoOn;
}

extern "C" IDRFileParser* CreateFileParserMid(void* para) { return CreateContentFileParser<CDRFileParserMid>(para); }

}  // namespace NORV
