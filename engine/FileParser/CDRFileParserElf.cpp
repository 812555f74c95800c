/*
 * Sizes ELF files from the header alone when it names a section header table, taking the table's
 * end as the file's end. Otherwise Step falls through to CDRZeroRunFileParser, which it also does
 * when that end exceeds kMaxFileSize.
 */
#include "FileParser/CDRFileParserElf.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;

std::atomic<long long> g_DocNode{0};

constexpr uint8_t kMagic[] = {0x7F, 'E', 'L', 'F'};
constexpr uint8_t kClass32 = 1;
constexpr uint8_t kClass64 = 2;
constexpr uint8_t kLittleEndian = 1;
constexpr uint8_t kBigEndian = 2;
constexpr size_t kHeader64Bytes = 64;

// Reads width bytes at offset as one unsigned number. For little-endian it walks from the highest
// byte down, so 34 12 reads as 0x1234.
unsigned long long Field(ByteSpan header, size_t offset, size_t width, bool little)
{
    unsigned long long value = 0;
    for (size_t k = 0; k < width; ++k) {
        const size_t at = little ? offset + width - 1 - k : offset + k;
        value = value << 8 | header.data[at];
    }
    return value;
}

// The end of the section header table, 0 when the header names none.
unsigned long long SectionTableEnd(ByteSpan header)
{
    // The full 64 bytes are required even for 32-bit headers.
    if (!header.Fits(0, kHeader64Bytes)) return 0;
    const uint8_t elfClass = header.data[4];
    const uint8_t encoding = header.data[5];
    if ((elfClass != kClass32 && elfClass != kClass64) || (encoding != kLittleEndian && encoding != kBigEndian)) {
        return 0;
    }
    const bool little = encoding == kLittleEndian;
    const bool wide = elfClass == kClass64;
    // e_shoff, e_shentsize and e_shnum sit at different offsets in 32-bit and 64-bit headers.
    const unsigned long long tableOffset = wide ? Field(header, 0x28, 8, little) : Field(header, 0x20, 4, little);
    const unsigned long long entryBytes = Field(header, wide ? 0x3A : 0x2E, 2, little);
    const unsigned long long entries = Field(header, wide ? 0x3C : 0x30, 2, little);
    // A zero in any of the three fields yields 0, meaning no table end.
    if (tableOffset == 0 || entries == 0 || entryBytes == 0) return 0;
    // Example: offset 0x1000 with 10 entries of 64 bytes ends at 4096 + 640 = 4736.
    return tableOffset + entries * entryBytes;
}

}  // namespace

CDRFileParserElf::CDRFileParserElf(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kMaxFileSize)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserElf::~CDRFileParserElf()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserElf::HasHeader(const uint8_t* bytes, size_t length) const
{
    return length >= sizeof(kMagic) && std::memcmp(bytes, kMagic, sizeof(kMagic)) == 0;
}

int CDRFileParserElf::Step(const uint8_t* bytes, size_t remaining, int bytesPerSector)
{
    // Tried only on the first step, before any size is set.
    if (m_fileSize == 0 && HasHeader(bytes, remaining)) {
        const unsigned long long end = SectionTableEnd(ByteSpan(bytes, remaining));
        if (end != 0 && end <= kMaxFileSize) {
            // The whole size comes from the header, so the walk completes at once.
            m_fileSize = end;
            return PARSER_STAT_COMPLETE;
        }
    }
    return CDRZeroRunFileParser::Step(bytes, remaining, bytesPerSector);
}

extern "C" IDRFileParser* CreateFileParserElf(void* para) { return CreateContentFileParser<CDRFileParserElf>(para); }

}  // namespace NORV
