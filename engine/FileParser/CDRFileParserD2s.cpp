/*
 * Recognizes character saves by an eight-byte signature and takes the file length straight from
 * the header; CDRHeaderSizeFileParser, built to read by sector, does the rest.
 */
#include "FileParser/CDRFileParserD2s.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserD2s::CDRFileParserD2s(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, ReadUnit::Sector)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserD2s::~CDRFileParserD2s()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserD2s::HasSignature(const uint8_t* bytes, size_t length) const
{
    // 55 AA 55 AA, then version 0x60 as a little-endian 32-bit word.
    static const uint8_t kSignature[8] = {0x55, 0xAA, 0x55, 0xAA, 0x60, 0x00, 0x00, 0x00};
    return length >= HeaderBytes() && std::memcmp(bytes, kSignature, sizeof(kSignature)) == 0;
}

unsigned long long CDRFileParserD2s::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    // The little-endian word at offset 8, the last four of the 12 header bytes; 00 10 00 00 gives
    // 4096.
    return ReadLe32(ondisk::ByteSpan(bytes, length), 8);
}

extern "C" IDRFileParser* CreateFileParserD2s(void* para) { return CreateContentFileParser<CDRFileParserD2s>(para); }

}  // namespace NORV
