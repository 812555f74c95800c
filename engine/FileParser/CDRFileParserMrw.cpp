#include "FileParser/CDRFileParserMrw.h"

#include <cstring>

namespace NORV {

namespace {

using ondisk::ReadBe16;
using ondisk::ReadBe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserMrw::CDRFileParserMrw(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, false)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserMrw::~CDRFileParserMrw()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

CDRHeaderSizeFileParser::eHeader CDRFileParserMrw::ReadHeader(ondisk::ByteSpan bytes, unsigned long long& length) const
{
    if (std::memcmp(bytes.data, "\0MRM", 4) != 0 || std::memcmp(bytes.data + 8, "\0PRD", 4) != 0) {
        return eHeader::None;
    }
    const unsigned long long bits =
        static_cast<unsigned long long>(ReadBe16(bytes, 24)) * ReadBe16(bytes, 26) * bytes.data[32];
    length = ((bits + 7) >> 3) + ReadBe32(bytes, 4) + 8;
    return eHeader::Length;
}

extern "C" IDRFileParser* CreateFileParserMrw(void* para)
{
    return CreateContentFileParser<CDRFileParserMrw>(para);
}

}  // namespace NORV
