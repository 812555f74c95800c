/*
 * Recognises XV thumbnails by their 7-byte "P7 332\n" opening and leaves the carving to the
 * zero-run base, which is built with a 1 GiB figure. While alive, each instance counts itself in
 * g_DocNode and m_staticMemorySize.
 */
#include "FileParser/CDRFileParserXv.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

constexpr unsigned long long kCapBytes = 1ull << 30;

}  // namespace

CDRFileParserXv::CDRFileParserXv(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kCapBytes)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserXv::~CDRFileParserXv()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserXv::HasHeader(const uint8_t* bytes, size_t length) const
{
    // The newline is part of the tag, so "P7 332" followed by a space does not match.
    return length >= 7 && std::memcmp(bytes, "P7 332\n", 7) == 0;
}

extern "C" IDRFileParser* CreateFileParserXv(void* para) { return CreateContentFileParser<CDRFileParserXv>(para); }

}  // namespace NORV
