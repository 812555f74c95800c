#include "FileParser/CDRFileParserRdc.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserRdc::CDRFileParserRdc(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kMaxFileSize)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserRdc::~CDRFileParserRdc()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserRdc::IsStart(const uint8_t* bytes, size_t remaining) const
{
    return remaining >= 9 && std::memcmp(bytes, "DSC-Image", 9) == 0;
}

int CDRFileParserRdc::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    return IsStart(data, static_cast<size_t>(len)) ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

extern "C" IDRFileParser* CreateFileParserRdc(void* para)
{
    return CreateContentFileParser<CDRFileParserRdc>(para);
}

}  // namespace NORV
