#include "FileParser/CDRFileParserChm.h"

#include <cstring>

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserChm::CDRFileParserChm(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, true)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserChm::~CDRFileParserChm()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

CDRHeaderSizeFileParser::eHeader CDRFileParserChm::ReadHeader(ondisk::ByteSpan bytes, unsigned long long& length) const
{
    static const uint8_t kHeader[16] = {'I', 'T', 'S', 'F', 3, 0, 0, 0, 0x60, 0, 0, 0, 1, 0, 0, 0};
    if (std::memcmp(bytes.data, kHeader, sizeof(kHeader)) != 0) return eHeader::None;
    length = ReadLe32(bytes, 104);
    return eHeader::Length;
}

extern "C" IDRFileParser* CreateFileParserChm(void* para)
{
    return CreateContentFileParser<CDRFileParserChm>(para);
}

}  // namespace NORV
