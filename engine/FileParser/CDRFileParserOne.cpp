#include "FileParser/CDRFileParserOne.h"

#include <cstring>

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserOne::CDRFileParserOne(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, false)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserOne::~CDRFileParserOne()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

CDRHeaderSizeFileParser::eHeader CDRFileParserOne::ReadHeader(ondisk::ByteSpan bytes, unsigned long long& length) const
{
    static const uint8_t kGuid[16] = {0xE4, 0x52, 0x5C, 0x7B, 0x8C, 0xD8, 0xA7, 0x4D,
                                      0xAE, 0xB1, 0x53, 0x78, 0xD0, 0x29, 0x96, 0xD3};
    if (std::memcmp(bytes.data, kGuid, sizeof(kGuid)) != 0) return eHeader::None;
    length = ReadLe32(bytes, 196);
    return eHeader::Length;
}

extern "C" IDRFileParser* CreateFileParserOne(void* para)
{
    return CreateContentFileParser<CDRFileParserOne>(para);
}

}  // namespace NORV
