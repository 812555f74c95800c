/*
 * Recognises images whose first four bytes are "IIU" and a zero, and leaves their length to
 * CDRZeroRunFileParser, with kCapBytes as its 1 GiB limit.
 */
#include "FileParser/CDRFileParserRaw.h"

#include <cstring>

namespace NORV {

namespace {

// Counts the live instances of this parser. The constructor raises it and the destructor lowers
// it.
std::atomic<long long> g_DocNode{0};

constexpr unsigned long long kCapBytes = 1ull << 30;

}  // namespace

CDRFileParserRaw::CDRFileParserRaw(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kCapBytes)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserRaw::~CDRFileParserRaw()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserRaw::HasHeader(const uint8_t* bytes, size_t length) const
{
    return length >= 4 && std::memcmp(bytes, "IIU\0", 4) == 0;
}

extern "C" IDRFileParser* CreateFileParserRaw(void* para) { return CreateContentFileParser<CDRFileParserRaw>(para); }

}  // namespace NORV
