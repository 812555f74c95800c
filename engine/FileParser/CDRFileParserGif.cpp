/*
 * Walks a GIF one step at a time for the content-parser base. Step passes over the header and its
 * global colour table, then over each data sub-block by its length byte, and hands block
 * introducers to BlockStep. Take adds to m_fileSize and ends the walk at kMaxFileSize. The trailer
 * completes the file, and unknown bytes are skipped singly up to kMaxResyncSize.
 */
#include "FileParser/CDRFileParserGif.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_GifNode{0};

constexpr size_t kHeaderBytes = 13;  // signature, version and logical screen descriptor
constexpr size_t kDescriptorBytes = 10;
constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kImage = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kHasColourTable = 0x80;

bool IsHeader(const uint8_t* bytes, size_t remaining)
{
    return remaining >= 6 && std::memcmp(bytes, "GIF8", 4) == 0 && (bytes[4] == '9' || bytes[4] == '7') &&
           bytes[5] == 'a';
}

// Bit 7 of the packed field says a table exists, and bits 0 to 2 give its size as 2^(n+1) entries
// of 3 bytes each. For example, 0x82 gives 3 << 3 = 24 bytes.
size_t ColourTableBytes(uint8_t packed) { return (packed & kHasColourTable) ? 3u << ((packed & 7) + 1) : 0; }

// Graphic control, comment, application and plain text.
bool IsKnownExtension(uint8_t label) { return label == 0xF9 || label == 0xFE || label == 0xFF || label == 0x01; }

}  // namespace

CDRFileParserGif::CDRFileParserGif(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_GifNode;
}

CDRFileParserGif::~CDRFileParserGif()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_GifNode;
}

int CDRFileParserGif::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    // Fewer than 512 bytes are never tested.
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    return IsHeader(data, static_cast<size_t>(len)) ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserGif::Take(unsigned long long length)
{
    m_fileSize += length;
    m_nCurLength = length;
    return m_fileSize >= kMaxFileSize ? PARSER_STAT_END : kGoOn;
}

int CDRFileParserGif::Step(const uint8_t* bytes, size_t remaining, int)
{
    // Offset 10 holds the logical screen descriptor's packed field. A global table field of 0x81
    // gives 13 + 12 = 25 bytes before the first block.
    if (IsHeader(bytes, remaining) && remaining > kHeaderBytes) {
        return BlockStep(bytes, remaining, kHeaderBytes + ColourTableBytes(bytes[10]));
    }
    // A non-zero byte is a sub-block length, and the length byte is taken with its data: 5 takes 6
    // bytes. A zero terminator hands the next byte to BlockStep.
    if (bytes[0] != 0) return Take(bytes[0] + 1ull);
    return BlockStep(bytes, remaining, 1);
}

int CDRFileParserGif::BlockStep(const uint8_t* bytes, size_t remaining, size_t at)
{
    // Fewer bytes than a block needs are left only at the disk's end.
    if (at >= remaining) return PARSER_STAT_END;
    const uint8_t* block = bytes + at;
    const size_t left = remaining - at;
    switch (block[0]) {
    case kExtension:
        if (left < 3) return PARSER_STAT_END;
        if (!IsKnownExtension(block[1])) return PARSER_STAT_END;
        // Takes the introducer, the label, the first sub-block's length byte and that sub-block's
        // data. Later sub-blocks are taken by Step.
        return Take(at + 3ull + block[2]);
    case kImage:
        if (left < kDescriptorBytes) return PARSER_STAT_END;
        // Takes the 10-byte descriptor, any local colour table from the packed field at offset 9,
        // and one byte for the LZW minimum code size. The image's sub-blocks then follow through
        // Step.
        return Take(at + kDescriptorBytes + 1ull + ColourTableBytes(block[9]));
    // The trailer is counted together with the bytes before it.
    case kTrailer: m_fileSize += at + 1; return PARSER_STAT_COMPLETE;
    default:
        // An unknown byte is skipped alone. Once m_fileSize has reached kMaxResyncSize, one more
        // byte is counted and the walk ends.
        if (m_fileSize >= kMaxResyncSize) {
            m_fileSize += 1;
            return PARSER_STAT_END;
        }
        return Take(1);
    }
}

extern "C" IDRFileParser* CreateFileParserGif(void* para) { return CreateContentFileParser<CDRFileParserGif>(para); }

}  // namespace NORV
