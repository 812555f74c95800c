/*
 * Gives the header-size base parser, which reads by sector here, its hooks for compiled help
 * files. A 16-byte fixed header is matched, and the size is read at offset 104.
 */
#include "FileParser/CDRFileParserChm.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ReadLe32;

// Counts the live parsers of this type.
std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserChm::CDRFileParserChm(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, ReadUnit::Sector)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserChm::~CDRFileParserChm()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserChm::HasSignature(const uint8_t* bytes, size_t length) const
{
    static const uint8_t kHeader[16] = {'I', 'T', 'S', 'F', 3, 0, 0, 0, 0x60, 0, 0, 0, 1, 0, 0, 0};
    // The length check against 120 bytes covers both the 16-byte compare and the later read at
    // offset 104.
    return length >= HeaderBytes() && std::memcmp(bytes, kHeader, sizeof(kHeader)) == 0;
}

unsigned long long CDRFileParserChm::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    // Only the four low bytes of the header's size field are read.
    return ReadLe32(ondisk::ByteSpan(bytes, length), 104);
}

extern "C" IDRFileParser* CreateFileParserChm(void* para) { return CreateContentFileParser<CDRFileParserChm>(para); }

}  // namespace NORV
