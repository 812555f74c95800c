/*
 * Recognises files whose first line is a fixed 29-byte signature and lets CDRZeroRunFileParser
 * carve them, with kCapBytes as the 1 GiB limit.
 */
#include "FileParser/CDRFileParserSkd.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

constexpr unsigned long long kCapBytes = 1ull << 30;

}  // namespace

CDRFileParserSkd::CDRFileParserSkd(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kCapBytes)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserSkd::~CDRFileParserSkd()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserSkd::HasHeader(const uint8_t* bytes, size_t length) const
{
    // 29 is the signature's length including the closing carriage return and line feed, so a file
    // whose first line ends otherwise is not matched.
    return length >= 29 && std::memcmp(bytes, "AutoSketch drawing database\r\n", 29) == 0;
}

extern "C" IDRFileParser* CreateFileParserSkd(void* para) { return CreateContentFileParser<CDRFileParserSkd>(para); }

}  // namespace NORV
