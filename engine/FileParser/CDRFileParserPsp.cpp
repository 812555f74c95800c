/*
 * Carves Paint Shop Pro images with CDRZeroRunFileParser. Only the header test is supplied here, a
 * 25-byte text match at offset 0, and the base is built with a 1 GiB cap (kCapBytes, 2^30 bytes).
 */
#include "FileParser/CDRFileParserPsp.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

constexpr unsigned long long kCapBytes = 1ull << 30;

}  // namespace

CDRFileParserPsp::CDRFileParserPsp(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kCapBytes)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserPsp::~CDRFileParserPsp()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserPsp::HasHeader(const uint8_t* bytes, size_t length) const
{
    return length >= 25 && std::memcmp(bytes, "Paint Shop Pro Image File", 25) == 0;
}

extern "C" IDRFileParser* CreateFileParserPsp(void* para) { return CreateContentFileParser<CDRFileParserPsp>(para); }

}  // namespace NORV
