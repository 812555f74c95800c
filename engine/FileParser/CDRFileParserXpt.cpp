/*
 * Recognises XPCOM type libraries by their 16-byte tag and gives the header-size base a big-endian
 * 32-bit length read at offset 20. While alive, each instance counts itself in g_DocNode and
 * m_staticMemorySize.
 */
#include "FileParser/CDRFileParserXpt.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadBe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserXpt::CDRFileParserXpt(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserXpt::~CDRFileParserXpt()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserXpt::HasSignature(const uint8_t* bytes, size_t length) const
{
    // 24 bytes hold the 16-byte tag and reach the end of the 4-byte size that starts at 20.
    return length >= 24 && std::memcmp(bytes, "XPCOM\nTypeLib\r\n\x1A", 16) == 0;
}

unsigned long long CDRFileParserXpt::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    return ReadBe32(ByteSpan(bytes, length), 20);
}

extern "C" IDRFileParser* CreateFileParserXpt(void* para) { return CreateContentFileParser<CDRFileParserXpt>(para); }

}  // namespace NORV
