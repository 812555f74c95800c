/*
 * Recognizes enhanced metafiles by their header record and takes the size from its byte count;
 * CDRHeaderSizeFileParser reads by sector.
 */
#include "FileParser/CDRFileParserEmf.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserEmf::CDRFileParserEmf(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, ReadUnit::Sector)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserEmf::~CDRFileParserEmf()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserEmf::HasSignature(const uint8_t* bytes, size_t length) const
{
    // Needs 52 bytes: record type 1 at 0, " EMF" at 40, and the size word ending at 52.
    return length >= 52 && ReadLe32(ByteSpan(bytes, length), 0) == 1 && std::memcmp(bytes + 40, " EMF", 4) == 0;
}

unsigned long long CDRFileParserEmf::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    // The little-endian count at 48 covers the whole metafile.
    return ReadLe32(ByteSpan(bytes, length), 48);
}

extern "C" IDRFileParser* CreateFileParserEmf(void* para) { return CreateContentFileParser<CDRFileParserEmf>(para); }

}  // namespace NORV
