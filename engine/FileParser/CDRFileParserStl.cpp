/*
 * Sizes binary STL models from the triangle count in their header. CDRHeaderSizeFileParser calls
 * HasSignature to accept a buffer and then HeaderFileSize for its length.
 */
#include "FileParser/CDRFileParserStl.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserStl::CDRFileParserStl(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserStl::~CDRFileParserStl()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserStl::HasSignature(const uint8_t* bytes, size_t length) const
{
    // Requiring HeaderBytes, 84, before looking also keeps the blank check at 64 to 79, and the
    // count at 80 read later, inside the buffer.
    if (length < HeaderBytes() || std::memcmp(bytes, "solid ", 6) != 0) return false;
    for (size_t at = 64; at < 80; ++at) {
        if (bytes[at] != ' ') return false;
    }
    return true;
}

unsigned long long CDRFileParserStl::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    // The 84-byte header is followed by 50 bytes per triangle, so a count of 2 gives 84 + 100 =
    // 184. The 50ull keeps the product in 64 bits for any 32-bit count.
    return 84 + 50ull * ReadLe32(ondisk::ByteSpan(bytes, length), 80);
}

extern "C" IDRFileParser* CreateFileParserStl(void* para) { return CreateContentFileParser<CDRFileParserStl>(para); }

}  // namespace NORV
