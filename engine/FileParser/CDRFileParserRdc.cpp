/*
 * Recognises images whose first nine bytes spell "DSC-Image" and leaves their end to
 * CDRZeroRunFileParser, capped at kMaxFileSize. Construction and destruction keep the shared
 * memory tally and the instance count in step.
 */
#include "FileParser/CDRFileParserRdc.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserRdc::CDRFileParserRdc(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kMaxFileSize)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserRdc::~CDRFileParserRdc()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserRdc::HasHeader(const uint8_t* bytes, size_t length) const
{
    return length >= 9 && std::memcmp(bytes, "DSC-Image", 9) == 0;
}

extern "C" IDRFileParser* CreateFileParserRdc(void* para) { return CreateContentFileParser<CDRFileParserRdc>(para); }

}  // namespace NORV
