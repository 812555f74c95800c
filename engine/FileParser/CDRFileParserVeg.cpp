/*
 * Recognises a container that opens with lower-case "riff" and gives the header-size base its
 * length: a little-endian 32-bit value at offset 16. While alive, each instance adds its size to
 * m_staticMemorySize and counts itself in g_DocNode.
 */
#include "FileParser/CDRFileParserVeg.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserVeg::CDRFileParserVeg(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserVeg::~CDRFileParserVeg()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserVeg::HasSignature(const uint8_t* bytes, size_t length) const
{
    // 20 bytes cover the tag and the 4-byte size read at 16.
    return length >= 20 && std::memcmp(bytes, "riff", 4) == 0;
}

unsigned long long CDRFileParserVeg::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    return ReadLe32(ByteSpan(bytes, length), 16);
}

extern "C" IDRFileParser* CreateFileParserVeg(void* para) { return CreateContentFileParser<CDRFileParserVeg>(para); }

}  // namespace NORV
