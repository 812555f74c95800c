/*
 * Supplies the OneNote signature and the file-length field to CDRHeaderSizeFileParser, which sizes
 * the file from the header.
 */
#include "FileParser/CDRFileParserOne.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserOne::CDRFileParserOne(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserOne::~CDRFileParserOne()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserOne::HasSignature(const uint8_t* bytes, size_t length) const
{
    static const uint8_t kGuid[16] = {0xE4, 0x52, 0x5C, 0x7B, 0x8C, 0xD8, 0xA7, 0x4D,
                                      0xAE, 0xB1, 0x53, 0x78, 0xD0, 0x29, 0x96, 0xD3};
    // Compares the first 16 bytes with the file-type GUID. 200 bytes are required so that
    // HeaderFileSize can read its field.
    return length >= 200 && std::memcmp(bytes, kGuid, sizeof(kGuid)) == 0;
}

unsigned long long CDRFileParserOne::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    // Reads only the low 32 bits, little-endian, at offset 196.
    return ReadLe32(ondisk::ByteSpan(bytes, length), 196);
}

extern "C" IDRFileParser* CreateFileParserOne(void* para) { return CreateContentFileParser<CDRFileParserOne>(para); }

}  // namespace NORV
