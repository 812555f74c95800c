/*
 * Recognises X3F images by their "FOVb" tag and leaves the carving to the zero-run base, which is
 * built with a 1 GiB figure. While alive, each instance counts itself in g_DocNode and
 * m_staticMemorySize.
 */
#include "FileParser/CDRFileParserX3f.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

// 1 << 30 = 1,073,741,824 bytes.
constexpr unsigned long long kCapBytes = 1ull << 30;

}  // namespace

CDRFileParserX3f::CDRFileParserX3f(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kCapBytes)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserX3f::~CDRFileParserX3f()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserX3f::HasHeader(const uint8_t* bytes, size_t length) const
{
    return length >= 4 && std::memcmp(bytes, "FOVb", 4) == 0;
}

extern "C" IDRFileParser* CreateFileParserX3f(void* para) { return CreateContentFileParser<CDRFileParserX3f>(para); }

}  // namespace NORV
