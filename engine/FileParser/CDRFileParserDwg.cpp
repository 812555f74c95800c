/*
 * Recognizes DWG drawings of four version strings. With no size in the header, the length is left
 * to CDRZeroRunFileParser under kMaxFileSize.
 */
#include "FileParser/CDRFileParserDwg.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserDwg::CDRFileParserDwg(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kMaxFileSize)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserDwg::~CDRFileParserDwg()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserDwg::HasHeader(const uint8_t* bytes, size_t length) const
{
    static const char* const kVersions[] = {"AC1012", "AC1013", "AC1014", "AC1015"};
    static const uint8_t kZeros[5] = {};
    // Needs 11 bytes: the six-character version, then zeros at offsets 6 through 10.
    if (length < 11 || std::memcmp(bytes + 6, kZeros, sizeof(kZeros)) != 0) return false;
    for (const char* version : kVersions) {
        // Any of AC1012 to AC1015 matches; other versions are rejected.
        if (std::memcmp(bytes, version, 6) == 0) return true;
    }
    return false;
}

extern "C" IDRFileParser* CreateFileParserDwg(void* para) { return CreateContentFileParser<CDRFileParserDwg>(para); }

}  // namespace NORV
