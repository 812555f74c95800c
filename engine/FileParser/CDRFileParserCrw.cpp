/*
 * Recognizes CRW raw images by a byte-order mark and a heap signature. Everything after the header
 * check is left to CDRZeroRunFileParser, capped at kCapBytes.
 */
#include "FileParser/CDRFileParserCrw.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

// 1 << 28 is 268,435,456 bytes, or 256 MiB.
constexpr unsigned long long kCapBytes = 1ull << 28;

}  // namespace

CDRFileParserCrw::CDRFileParserCrw(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kCapBytes)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserCrw::~CDRFileParserCrw()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserCrw::HasHeader(const uint8_t* bytes, size_t length) const
{
    const bool byteOrder = std::memcmp(bytes, "MM", 2) == 0 || std::memcmp(bytes, "II", 2) == 0;
    // Needs 14 bytes: "II" or "MM" at 0, then "HEAPCCDR" at offsets 6 through 13.
    return length >= 14 && byteOrder && std::memcmp(bytes + 6, "HEAPCCDR", 8) == 0;
}

extern "C" IDRFileParser* CreateFileParserCrw(void* para) { return CreateContentFileParser<CDRFileParserCrw>(para); }

}  // namespace NORV
