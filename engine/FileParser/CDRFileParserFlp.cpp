/*
 * Recognises FL Studio projects from a 16-byte sector-read header that starts with "FLhd" and a
 * little-endian 6. The size is the little-endian word at offset 12 plus 16.
 */
#include "FileParser/CDRFileParserFlp.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserFlp::CDRFileParserFlp(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, ReadUnit::Sector)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserFlp::~CDRFileParserFlp()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserFlp::HasSignature(const uint8_t* bytes, size_t length) const
{
    static const uint8_t kHeader[8] = {'F', 'L', 'h', 'd', 6, 0, 0, 0};
    return length >= HeaderBytes() && std::memcmp(bytes, kHeader, sizeof(kHeader)) == 0;
}

unsigned long long CDRFileParserFlp::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    // Example: a word of 1000 at offset 12 gives 1016 bytes.
    return ReadLe32(ondisk::ByteSpan(bytes, length), 12) + 16ull;
}

bool CDRFileParserFlp::SameSize(unsigned long long given, unsigned long long length) const
{
    // Sizes that differ by exactly the 16 header bytes still match. For a length of 1000, a given
    // value of 1000 or 1016 passes.
    return given == length || given == length + 16;
}

extern "C" IDRFileParser* CreateFileParserFlp(void* para) { return CreateContentFileParser<CDRFileParserFlp>(para); }

}  // namespace NORV
