#include "FileParser/CDRFileParserPng.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadBe32;

std::atomic<long long> g_PngNode{0};

constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t kSignatureBytes = sizeof(kSignature);
constexpr size_t kChunkHeaderBytes = 8;
// Length, type and CRC around the data.
constexpr unsigned long long kChunkFrameBytes = 12;
constexpr uint8_t kIendCrc[] = {0xAE, 0x42, 0x60, 0x82};
// Chunk lengths are at most 2^31 - 1.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;

bool IsLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Chunk types are four letters; their case bits say critical, private and
// safe-to-copy, and any such chunk may be passed over by its length.
bool IsChunkType(const uint8_t* type)
{
    return IsLetter(type[0]) && IsLetter(type[1]) && IsLetter(type[2]) && IsLetter(type[3]);
}

}  // namespace

CDRFileParserPng::CDRFileParserPng(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_PngNode;
}

CDRFileParserPng::~CDRFileParserPng()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_PngNode;
}

int CDRFileParserPng::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    return std::memcmp(data, kSignature, kSignatureBytes) == 0 ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserPng::Step(const uint8_t* bytes, size_t remaining, int)
{
    const size_t signature =
        m_fileSize == 0 && remaining >= kSignatureBytes && std::memcmp(bytes, kSignature, kSignatureBytes) == 0
            ? kSignatureBytes
            : 0;
    const ByteSpan chunk(bytes, remaining);
    if (!chunk.Fits(signature, kChunkHeaderBytes)) return PARSER_STAT_END;
    const uint32_t length = ReadBe32(chunk, signature);
    const uint8_t* type = bytes + signature + 4;
    if (length > kMaxChunkLength || !IsChunkType(type)) return PARSER_STAT_END;
    const unsigned long long step = signature + length + kChunkFrameBytes;
    if (std::memcmp(type, "IEND", 4) != 0) {
        m_fileSize += step;
        m_nCurLength = step;
        return kGoOn;
    }
    if (length != 0 || !chunk.Fits(signature + kChunkHeaderBytes, sizeof(kIendCrc)) ||
        std::memcmp(bytes + signature + kChunkHeaderBytes, kIendCrc, sizeof(kIendCrc)) != 0) {
        return PARSER_STAT_END;
    }
    m_fileSize += step;
    return PARSER_STAT_COMPLETE;
}

extern "C" IDRFileParser* CreateFileParserPng(void* para)
{
    return CreateContentFileParser<CDRFileParserPng>(para);
}

}  // namespace NORV
