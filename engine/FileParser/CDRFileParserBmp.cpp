/*
 * Supplies the three hooks the header-size base parser calls for bitmaps. These are a signature
 * test on the 14-byte file header and the information header's size field, the file size stated at
 * offset 2, and how many bytes the header needs in view.
 */
#include "FileParser/CDRFileParserBmp.h"

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe32;

// Counts the live bitmap parsers. The constructor raises it and the destructor lowers it.
std::atomic<long long> g_DocNode{0};

constexpr size_t kFileHeaderBytes = 14;
// Core (12), the common 40-byte header, the two extended ones (52, 56),
// OS/2 2.x (64), version 4 (108) and version 5 (124), which today's tools
// write by default.
bool IsInfoHeaderSize(uint32_t size)
{
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

}  // namespace

CDRFileParserBmp::CDRFileParserBmp(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserBmp::~CDRFileParserBmp()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserBmp::HasSignature(const uint8_t* bytes, size_t length) const
{
    const ByteSpan header(bytes, length);
    // Needs 18 bytes: the file header plus the information header's own size field. Offset 6 holds
    // two reserved 16-bit words that must both be zero. For example, an information header size of
    // 40 passes and 20 fails.
    return header.Fits(0, kFileHeaderBytes + 4) && bytes[0] == 'B' && bytes[1] == 'M' && ReadLe32(header, 6) == 0 &&
           IsInfoHeaderSize(ReadLe32(header, kFileHeaderBytes));
}

unsigned long long CDRFileParserBmp::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    return ReadLe32(ByteSpan(bytes, length), 2);
}

// 26 bytes is the file header plus 12, the smallest information header the signature test accepts.
unsigned long long CDRFileParserBmp::HeaderBytes() const { return kFileHeaderBytes + 12; }

extern "C" IDRFileParser* CreateFileParserBmp(void* para) { return CreateContentFileParser<CDRFileParserBmp>(para); }

}  // namespace NORV
