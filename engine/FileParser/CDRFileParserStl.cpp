#include "FileParser/CDRFileParserStl.h"

#include <cstring>

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserStl::CDRFileParserStl(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, false)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserStl::~CDRFileParserStl()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

CDRHeaderSizeFileParser::eHeader CDRFileParserStl::ReadHeader(ondisk::ByteSpan bytes, unsigned long long& length) const
{
    if (std::memcmp(bytes.data, "solid ", 6) != 0) return eHeader::None;
    for (size_t at = 64; at < 80; ++at) {
        if (bytes.data[at] != ' ') return eHeader::None;
    }
    length = 84 + 50ull * ReadLe32(bytes, 80);
    return eHeader::Length;
}

extern "C" IDRFileParser* CreateFileParserStl(void* para)
{
    return CreateContentFileParser<CDRFileParserStl>(para);
}

}  // namespace NORV
