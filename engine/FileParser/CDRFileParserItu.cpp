#include "FileParser/CDRFileParserItu.h"

#include <cstring>

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserItu::CDRFileParserItu(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, true)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserItu::~CDRFileParserItu()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

CDRHeaderSizeFileParser::eHeader CDRFileParserItu::ReadHeader(ondisk::ByteSpan bytes, unsigned long long& length) const
{
    if (std::memcmp(bytes.data, "mhbd\x68\0\0\0", 8) != 0) return eHeader::None;
    length = ReadLe32(bytes, 8);
    return eHeader::Length;
}

bool CDRFileParserItu::SameSize(unsigned long long given, unsigned long long length) const
{
    return given == length || given == length + 8;
}

extern "C" IDRFileParser* CreateFileParserItu(void* para)
{
    return CreateContentFileParser<CDRFileParserItu>(para);
}

}  // namespace NORV
