#include "FileParser/CDRFileParserFh5.h"

#include <cstring>

namespace NORV {

namespace {

using ondisk::ReadBe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserFh5::CDRFileParserFh5(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, true)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserFh5::~CDRFileParserFh5()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

CDRHeaderSizeFileParser::eHeader CDRFileParserFh5::ReadHeader(ondisk::ByteSpan bytes, unsigned long long& length) const
{
    static const uint8_t kSignature[8] = {0x41, 0x47, 0x44, 0x31, 0xBE, 0xB8, 0xBB, 0xCE};
    if (std::memcmp(bytes.data, kSignature, sizeof(kSignature)) != 0) return eHeader::None;
    length = ReadBe32(bytes, 8);
    return eHeader::Length;
}

extern "C" IDRFileParser* CreateFileParserFh5(void* para)
{
    return CreateContentFileParser<CDRFileParserFh5>(para);
}

}  // namespace NORV
