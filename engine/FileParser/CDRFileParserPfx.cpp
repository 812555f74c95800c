#include "FileParser/CDRFileParserPfx.h"

#include <cstring>

namespace NORV {

namespace {

using ondisk::ReadBe16;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserPfx::CDRFileParserPfx(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, false)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserPfx::~CDRFileParserPfx()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

CDRHeaderSizeFileParser::eHeader CDRFileParserPfx::ReadHeader(ondisk::ByteSpan bytes, unsigned long long& length) const
{
    static const uint8_t kVersion[5] = {0x02, 0x01, 0x03, 0x30, 0x82};
    static const uint8_t kDataOid[11] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
    if (bytes.data[0] != 0x30 || bytes.data[1] != 0x82 ||
        std::memcmp(bytes.data + 4, kVersion, sizeof(kVersion)) != 0 ||
        std::memcmp(bytes.data + 11, kDataOid, sizeof(kDataOid)) != 0) {
        return eHeader::None;
    }
    length = ReadBe16(bytes, 2) + 4ull;
    return eHeader::Length;
}

extern "C" IDRFileParser* CreateFileParserPfx(void* para)
{
    return CreateContentFileParser<CDRFileParserPfx>(para);
}

}  // namespace NORV
