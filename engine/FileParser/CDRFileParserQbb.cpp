/*
 * Recognises QuickBooks backups by ten fixed leading bytes and takes their length from a 32-bit
 * little-endian field in the 59-byte header.
 */
#include "FileParser/CDRFileParserQbb.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserQbb::CDRFileParserQbb(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserQbb::~CDRFileParserQbb()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserQbb::HasSignature(const uint8_t* bytes, size_t length) const
{
    static const uint8_t kHeader[10] = {0x45, 0x86, 0x00, 0x00, 0x06, 0x00, 0x02, 0x00, 0x01, 0x00};
    // The check against HeaderBytes (59) also guards the size read, whose four bytes at 55 end
    // exactly at byte 58.
    return length >= HeaderBytes() && std::memcmp(bytes, kHeader, sizeof(kHeader)) == 0;
}

unsigned long long CDRFileParserQbb::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    // The field is used as the whole file's length, header included, with nothing added.
    return ReadLe32(ondisk::ByteSpan(bytes, length), 55);
}

extern "C" IDRFileParser* CreateFileParserQbb(void* para) { return CreateContentFileParser<CDRFileParserQbb>(para); }

}  // namespace NORV
