/*
 * Sets up a PNG carver by handing CDRChunkFileParser the eight signature bytes, the IEND chunk
 * type and the four kEndCrc bytes. The constructor and destructor keep the shared memory tally and
 * this file's live-parser count in step.
 */
#include "FileParser/CDRFileParserPng.h"

namespace NORV {

namespace {

std::atomic<long long> g_PngNode{0};

constexpr uint8_t kSignature[CDRChunkFileParser::kSignatureBytes] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kEndCrc[] = {0xAE, 0x42, 0x60, 0x82};

}  // namespace

CDRFileParserPng::CDRFileParserPng(const tagFILE_PARSER_PARA& para)
    : CDRChunkFileParser(para, kSignature, "IEND", kEndCrc)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_PngNode;
}

CDRFileParserPng::~CDRFileParserPng()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_PngNode;
}

extern "C" IDRFileParser* CreateFileParserPng(void* para) { return CreateContentFileParser<CDRFileParserPng>(para); }

}  // namespace NORV
