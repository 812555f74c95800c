/*
 * Recognizes DjVu files by "AT&TFORM" and sizes them from the FORM chunk's big-endian length;
 * reading by sector is left to CDRHeaderSizeFileParser.
 */
#include "FileParser/CDRFileParserDjv.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadBe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserDjv::CDRFileParserDjv(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, ReadUnit::Sector)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserDjv::~CDRFileParserDjv()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserDjv::HasSignature(const uint8_t* bytes, size_t length) const
{
    return length >= 12 && std::memcmp(bytes, "AT&TFORM", 8) == 0;
}

unsigned long long CDRFileParserDjv::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    // The length counts only the bytes after itself, so the 12 bytes before it are added: 00 00 03
    // E8 (1000) gives 1012.
    return 12ull + ReadBe32(ByteSpan(bytes, length), 8);
}

extern "C" IDRFileParser* CreateFileParserDjv(void* para) { return CreateContentFileParser<CDRFileParserDjv>(para); }

}  // namespace NORV
