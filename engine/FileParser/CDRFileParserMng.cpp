/*
 * Configures CDRChunkFileParser for MNG. It receives the 8-byte signature, MEND as the closing
 * chunk type and kEndCrc as that chunk's expected CRC bytes, and it does the walk itself.
 */
#include "FileParser/CDRFileParserMng.h"

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

constexpr uint8_t kSignature[CDRChunkFileParser::kSignatureBytes] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kEndCrc[] = {0x21, 0x20, 0xF7, 0xD5};

}  // namespace

CDRFileParserMng::CDRFileParserMng(const tagFILE_PARSER_PARA& para)
    : CDRChunkFileParser(para, kSignature, "MEND", kEndCrc)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserMng::~CDRFileParserMng()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

extern "C" IDRFileParser* CreateFileParserMng(void* para) { return CreateContentFileParser<CDRFileParserMng>(para); }

}  // namespace NORV
