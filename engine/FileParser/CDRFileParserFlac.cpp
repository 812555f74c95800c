/*
 * Recognises FLAC audio by its four-byte "fLaC" marker. The zero-run carving base decides where
 * the file ends, under the cap given here.
 */
#include "FileParser/CDRFileParserFlac.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

// The cap passed to the zero-run base is 2^28 bytes, 256 MiB.
constexpr unsigned long long kCapBytes = 1ull << 28;

}  // namespace

CDRFileParserFlac::CDRFileParserFlac(const tagFILE_PARSER_PARA& para) : CDRZeroRunFileParser(para, kCapBytes)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserFlac::~CDRFileParserFlac()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserFlac::HasHeader(const uint8_t* bytes, size_t length) const
{
    return length >= 4 && std::memcmp(bytes, "fLaC", 4) == 0;
}

extern "C" IDRFileParser* CreateFileParserFlac(void* para) { return CreateContentFileParser<CDRFileParserFlac>(para); }

}  // namespace NORV
