#include "FileParser/CDRFileParserFlp.h"

#include <cstring>

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserFlp::CDRFileParserFlp(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, true)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserFlp::~CDRFileParserFlp()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

CDRHeaderSizeFileParser::eHeader CDRFileParserFlp::ReadHeader(ondisk::ByteSpan bytes, unsigned long long& length) const
{
    static const uint8_t kHeader[8] = {'F', 'L', 'h', 'd', 6, 0, 0, 0};
    if (std::memcmp(bytes.data, kHeader, sizeof(kHeader)) != 0) return eHeader::None;
    length = ReadLe32(bytes, 12) + 16ull;
    return eHeader::Length;
}

bool CDRFileParserFlp::SameSize(unsigned long long given, unsigned long long length) const
{
    return given == length || given == length + 16;
}

extern "C" IDRFileParser* CreateFileParserFlp(void* para)
{
    return CreateContentFileParser<CDRFileParserFlp>(para);
}

}  // namespace NORV
