#include "FileParser/CDRFileParserWpd.h"

#include <cstring>

namespace NORV {

namespace {

using ondisk::ReadLe64;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserWpd::CDRFileParserWpd(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, false)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserWpd::~CDRFileParserWpd()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

CDRHeaderSizeFileParser::eHeader CDRFileParserWpd::ReadHeader(ondisk::ByteSpan bytes, unsigned long long& length) const
{
    if (std::memcmp(bytes.data, "\xFFWPC", 4) != 0) return eHeader::None;
    length = ReadLe64(bytes, 20);
    return eHeader::Length;
}

extern "C" IDRFileParser* CreateFileParserWpd(void* para)
{
    return CreateContentFileParser<CDRFileParserWpd>(para);
}

}  // namespace NORV
