/*
 * Recognises WordPerfect documents by their FF "WPC" tag and gives the header-size base a
 * little-endian 64-bit length read at offset 20. While alive, each instance counts itself in
 * g_DocNode and m_staticMemorySize.
 */
#include "FileParser/CDRFileParserWpd.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ReadLe64;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserWpd::CDRFileParserWpd(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserWpd::~CDRFileParserWpd()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserWpd::HasSignature(const uint8_t* bytes, size_t length) const
{
    // HeaderBytes() is 28, exactly where the 8-byte field that starts at 20 ends, so the read
    // cannot run past the offered bytes.
    return length >= HeaderBytes() && std::memcmp(bytes, "\xFFWPC", 4) == 0;
}

unsigned long long CDRFileParserWpd::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    return ReadLe64(ondisk::ByteSpan(bytes, length), 20);
}

extern "C" IDRFileParser* CreateFileParserWpd(void* para) { return CreateContentFileParser<CDRFileParserWpd>(para); }

}  // namespace NORV
