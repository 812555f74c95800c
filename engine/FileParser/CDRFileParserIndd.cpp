/*
 * Recognises InDesign documents by the 24-byte identifier at the start of a sector-read header.
 * The size comes from the little-endian 32-bit count at offset 280, plus one, in 4096-byte pages.
 */
#include "FileParser/CDRFileParserIndd.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

// A 16-byte class identifier and "DOCUMENT".
constexpr uint8_t kIdentifier[] = {0x06, 0x06, 0xED, 0xF5, 0xD8, 0x1D, 0x46, 0xE5, 0xBD, 0x31, 0xEF, 0xE7,
                                   0xFE, 0x74, 0xB7, 0x1D, 'D',  'O',  'C',  'U',  'M',  'E',  'N',  'T'};

}  // namespace

CDRFileParserIndd::CDRFileParserIndd(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, ReadUnit::Sector)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserIndd::~CDRFileParserIndd()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserIndd::HasSignature(const uint8_t* bytes, size_t length) const
{
    // 284 bytes are needed so that the count at offsets 280 to 283 can be read.
    return length >= 284 && std::memcmp(bytes, kIdentifier, sizeof(kIdentifier)) == 0;
}

unsigned long long CDRFileParserIndd::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    // The +1 is done in 32 bits before widening. A count of 9 gives 10 * 4096 = 40960 bytes, and
    // 0xFFFFFFFF wraps to 0.
    return (static_cast<uint32_t>(ReadLe32(ByteSpan(bytes, length), 280) + 1u)) * 4096ull;
}

extern "C" IDRFileParser* CreateFileParserIndd(void* para) { return CreateContentFileParser<CDRFileParserIndd>(para); }

}  // namespace NORV
