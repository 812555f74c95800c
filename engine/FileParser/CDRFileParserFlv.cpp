/*
 * Recognises version 1 Flash video by its four header bytes. The zero-run carving base finds the
 * end, under the cap given here.
 */
#include "FileParser/CDRFileParserFlv.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

// The cap passed to the zero-run base is 2^30 bytes, 1 GiB.
constexpr unsigned long long kCapBytes = 1ull << 30;

}  // namespace

CDRFileParserFlv::CDRFileParserFlv(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kCapBytes)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserFlv::~CDRFileParserFlv()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserFlv::HasHeader(const uint8_t* bytes, size_t length) const
{
    // The fourth byte must be 1, so headers of any other version are refused.
    return length >= 4 && std::memcmp(bytes, "FLV\x01", 4) == 0;
}

extern "C" IDRFileParser* CreateFileParserFlv(void* para) { return CreateContentFileParser<CDRFileParserFlv>(para); }

}  // namespace NORV
