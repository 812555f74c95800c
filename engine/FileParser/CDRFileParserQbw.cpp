#include "FileParser/CDRFileParserQbw.h"

#include <cstring>

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserQbw::CDRFileParserQbw(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, false)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserQbw::~CDRFileParserQbw()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

CDRHeaderSizeFileParser::eHeader CDRFileParserQbw::ReadHeader(ondisk::ByteSpan bytes, unsigned long long& length) const
{
    static const uint8_t kHeader[8] = {0x56, 0, 0, 0, 0x56, 0, 0, 0};
    if (std::memcmp(bytes.data, kHeader, sizeof(kHeader)) != 0 || std::memcmp(bytes.data + 96, "MAUI", 4) != 0) {
        return eHeader::None;
    }
    length = static_cast<unsigned long long>(ReadLe32(bytes, 52)) * 1024 + 1024;
    return eHeader::Length;
}

extern "C" IDRFileParser* CreateFileParserQbw(void* para)
{
    return CreateContentFileParser<CDRFileParserQbw>(para);
}

}  // namespace NORV
