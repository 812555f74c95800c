/*
 * Recognises files that start with a fixed 31-byte signature line and lets CDRZeroRunFileParser
 * find their end, capped at kMaxFileSize.
 */
#include "FileParser/CDRFileParserRns.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserRns::CDRFileParserRns(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kMaxFileSize)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserRns::~CDRFileParserRns()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserRns::HasHeader(const uint8_t* bytes, size_t length) const
{
    static const char kSignature[] = "Propellerheads Reason Song File";
    // sizeof counts the terminating zero, so minus one compares exactly the 31 signature bytes.
    // Testing the length first keeps a short buffer from being read past its end.
    return length >= sizeof(kSignature) - 1 && std::memcmp(bytes, kSignature, sizeof(kSignature) - 1) == 0;
}

extern "C" IDRFileParser* CreateFileParserRns(void* para) { return CreateContentFileParser<CDRFileParserRns>(para); }

}  // namespace NORV
