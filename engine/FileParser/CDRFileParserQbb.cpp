#include "FileParser/CDRFileParserQbb.h"

#include <cstring>

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserQbb::CDRFileParserQbb(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, false)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserQbb::~CDRFileParserQbb()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

CDRHeaderSizeFileParser::eHeader CDRFileParserQbb::ReadHeader(ondisk::ByteSpan bytes, unsigned long long& length) const
{
    static const uint8_t kHeader[10] = {0x45, 0x86, 0x00, 0x00, 0x06, 0x00, 0x02, 0x00, 0x01, 0x00};
    if (std::memcmp(bytes.data, kHeader, sizeof(kHeader)) != 0) return eHeader::None;
    length = ReadLe32(bytes, 55);
    return eHeader::Length;
}

extern "C" IDRFileParser* CreateFileParserQbb(void* para)
{
    return CreateContentFileParser<CDRFileParserQbb>(para);
}

}  // namespace NORV
