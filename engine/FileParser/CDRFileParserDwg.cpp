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

bool CDRFileParserDwg::IsStart(const uint8_t* bytes, size_t remaining) const
{
    static const char* const kVersions[] = {"AC1012", "AC1013", "AC1014", "AC1015"};
    static const uint8_t kZeros[5] = {};
    if (remaining < 11 || std::memcmp(bytes + 6, kZeros, sizeof(kZeros)) != 0) return false;
    for (const char* version : kVersions) {
        if (std::memcmp(bytes, version, 6) == 0) return true;
    }
    return false;
}

int CDRFileParserDwg::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    return IsStart(data, static_cast<size_t>(len)) ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

extern "C" IDRFileParser* CreateFileParserDwg(void* para)
{
    return CreateContentFileParser<CDRFileParserDwg>(para);
}

}  // namespace NORV
