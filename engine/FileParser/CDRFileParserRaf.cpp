/*
 * Carves Fujifilm RAF raw images with CDRZeroRunFileParser. The header test is an eight-byte text
 * match at offset 0, and the base is built with a 1 GiB cap (kCapBytes, 2^30 bytes).
 */
#include "FileParser/CDRFileParserRaf.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

constexpr unsigned long long kCapBytes = 1ull << 30;

}  // namespace

CDRFileParserRaf::CDRFileParserRaf(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kCapBytes)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserRaf::~CDRFileParserRaf()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserRaf::HasHeader(const uint8_t* bytes, size_t length) const
{
    return length >= 8 && std::memcmp(bytes, "FUJIFILM", 8) == 0;
}

extern "C" IDRFileParser* CreateFileParserRaf(void* para) { return CreateContentFileParser<CDRFileParserRaf>(para); }

}  // namespace NORV
