/*
 * Supplies the MRW signature and a size formula to CDRHeaderSizeFileParser, which takes the file's
 * size from the header.
 */
#include "FileParser/CDRFileParserMrw.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ReadBe16;
using ondisk::ReadBe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserMrw::CDRFileParserMrw(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserMrw::~CDRFileParserMrw()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserMrw::HasSignature(const uint8_t* bytes, size_t length) const
{
    return length >= HeaderBytes() && std::memcmp(bytes, "\0MRM", 4) == 0 && std::memcmp(bytes + 8, "\0PRD", 4) == 0;
}

unsigned long long CDRFileParserMrw::HeaderFileSize(const uint8_t* data, size_t length) const
{
    const ondisk::ByteSpan bytes(data, length);
    const unsigned long long bits =
        static_cast<unsigned long long>(ReadBe16(bytes, 24)) * ReadBe16(bytes, 26) * bytes.data[32];
    // Adds the raw data bytes, rounded up from the bit count, to the header block's length at
    // offset 4 and the 8 bytes before that block. For example, 1000 × 1500 × 12 bits is 2,250,000
    // bytes, and a 100-byte block makes 2,250,108.
    return ((bits + 7) >> 3) + ReadBe32(bytes, 4) + 8;
}

extern "C" IDRFileParser* CreateFileParserMrw(void* para) { return CreateContentFileParser<CDRFileParserMrw>(para); }

}  // namespace NORV
