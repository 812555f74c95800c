#include "FileParser/CDRFileParserD2s.h"

#include <cstring>

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserD2s::CDRFileParserD2s(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, true)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserD2s::~CDRFileParserD2s()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

CDRHeaderSizeFileParser::eHeader CDRFileParserD2s::ReadHeader(ondisk::ByteSpan bytes, unsigned long long& length) const
{
    static const uint8_t kSignature[8] = {0x55, 0xAA, 0x55, 0xAA, 0x60, 0x00, 0x00, 0x00};
    if (std::memcmp(bytes.data, kSignature, sizeof(kSignature)) != 0) return eHeader::None;
    length = ReadLe32(bytes, 8);
    return eHeader::Length;
}

extern "C" IDRFileParser* CreateFileParserD2s(void* para)
{
    return CreateContentFileParser<CDRFileParserD2s>(para);
}

}  // namespace NORV
