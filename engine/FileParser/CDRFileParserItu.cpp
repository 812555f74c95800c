/*
 * Recognises iTunes databases by "mhbd" followed by the little-endian header length 104. The size
 * is the little-endian word at offset 8 of a sector-read header.
 */
#include "FileParser/CDRFileParserItu.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserItu::CDRFileParserItu(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, ReadUnit::Sector)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserItu::~CDRFileParserItu()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserItu::HasSignature(const uint8_t* bytes, size_t length) const
{
    return length >= HeaderBytes() && std::memcmp(bytes, "mhbd\x68\0\0\0", 8) == 0;
}

unsigned long long CDRFileParserItu::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    return ReadLe32(ondisk::ByteSpan(bytes, length), 8);
}

// Sizes that differ by 8 still match. For a length of 5000, a given value of 5000 or 5008 passes.
bool CDRFileParserItu::SameSize(unsigned long long given, unsigned long long length) const
{
    return given == length || given == length + 8;
}

extern "C" IDRFileParser* CreateFileParserItu(void* para) { return CreateContentFileParser<CDRFileParserItu>(para); }

}  // namespace NORV
