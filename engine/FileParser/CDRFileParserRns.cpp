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

bool CDRFileParserRns::IsStart(const uint8_t* bytes, size_t remaining) const
{
    static const char kSignature[] = "Propellerheads Reason Song File";
    return remaining >= sizeof(kSignature) - 1 && std::memcmp(bytes, kSignature, sizeof(kSignature) - 1) == 0;
}

int CDRFileParserRns::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    return IsStart(data, static_cast<size_t>(len)) ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

extern "C" IDRFileParser* CreateFileParserRns(void* para)
{
    return CreateContentFileParser<CDRFileParserRns>(para);
}

}  // namespace NORV
