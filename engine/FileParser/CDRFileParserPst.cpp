#include "FileParser/CDRFileParserPst.h"

#include <cstring>

namespace NORV {

namespace {

using ondisk::ReadLe16;
using ondisk::ReadLe32;
using ondisk::ReadLe64;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserPst::CDRFileParserPst(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, false)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserPst::~CDRFileParserPst()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

CDRHeaderSizeFileParser::eHeader CDRFileParserPst::ReadHeader(ondisk::ByteSpan bytes, unsigned long long& length) const
{
    if (std::memcmp(bytes.data, "!BDN", 4) != 0 || ReadLe16(bytes, 8) != 0x4D53 || bytes.data[14] != 1 ||
        bytes.data[15] != 1 || ReadLe64(bytes, 16) != 0) {
        return eHeader::None;
    }
    switch (ReadLe16(bytes, 10)) {
    case 14:
    case 15: length = ReadLe32(bytes, 168); return eHeader::Length;
    case 23: length = ReadLe64(bytes, 184); return eHeader::Length;
    default: return eHeader::NoLength;
    }
}

extern "C" IDRFileParser* CreateFileParserPst(void* para)
{
    return CreateContentFileParser<CDRFileParserPst>(para);
}

}  // namespace NORV
