/*
 * Supplies the ORF signature test and the 1 GiB cap to CDRZeroRunFileParser, which ends each image
 * at the first run of empty sectors.
 */
#include "FileParser/CDRFileParserOrf.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserOrf::CDRFileParserOrf(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kMaxFileSize)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserOrf::~CDRFileParserOrf()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserOrf::HasHeader(const uint8_t* bytes, size_t length) const
{
    // Accepts either 4-byte signature at the very start.
    return length >= 4 && (std::memcmp(bytes, "IIRS", 4) == 0 || std::memcmp(bytes, "IIRO", 4) == 0);
}

extern "C" IDRFileParser* CreateFileParserOrf(void* para) { return CreateContentFileParser<CDRFileParserOrf>(para); }

}  // namespace NORV
