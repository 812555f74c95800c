/*
 * JNG images are walked by the chunk base. This file supplies the eight-byte signature, the "IEND"
 * chunk type and its CRC bytes as the end marker, along with the name pattern.
 */
#include "FileParser/CDRFileParserJng.h"

namespace NORV {

namespace {

// Counts the live JNG parsers, raised in the constructor and lowered in the destructor.
std::atomic<long long> g_DocNode{0};

constexpr uint8_t kSignature[CDRChunkFileParser::kSignatureBytes] = {0x8B, 'J', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kEndCrc[] = {0xAE, 0x42, 0x60, 0x82};

}  // namespace

CDRFileParserJng::CDRFileParserJng(const tagFILE_PARSER_PARA& para)
    : CDRChunkFileParser(para, kSignature, "IEND", kEndCrc)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserJng::~CDRFileParserJng()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

extern "C" IDRFileParser* CreateFileParserJng(void* para) { return CreateContentFileParser<CDRFileParserJng>(para); }

}  // namespace NORV
