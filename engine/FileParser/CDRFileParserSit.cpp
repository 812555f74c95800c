/*
 * Recognises files that start with "7100 3.3D 7100" and leaves their length to
 * CDRZeroRunFileParser, capped at kMaxFileSize. Each instance counts itself and its size while it
 * lives.
 */
#include "FileParser/CDRFileParserSit.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

constexpr char kSignature[] = "7100 3.3D 7100";
// The literal's length without its terminating zero is 14 bytes. HasHeader compares the buffer
// length against it before memcmp reads anything.
constexpr size_t kSignatureBytes = sizeof(kSignature) - 1;

}  // namespace

CDRFileParserSit::CDRFileParserSit(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kMaxFileSize)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserSit::~CDRFileParserSit()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserSit::HasHeader(const uint8_t* bytes, size_t length) const
{
    return length >= kSignatureBytes && std::memcmp(bytes, kSignature, kSignatureBytes) == 0;
}

extern "C" IDRFileParser* CreateFileParserSit(void* para) { return CreateContentFileParser<CDRFileParserSit>(para); }

}  // namespace NORV
