/*
 * Confirms a PST header and reads the file size it records, choosing the field by the version word
 * at offset 10. The signature test, the 512-byte header length and the size read are what
 * CDRHeaderSizeFileParser is given.
 */
#include "FileParser/CDRFileParserPst.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ReadLe16;
using ondisk::ReadLe32;
using ondisk::ReadLe64;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserPst::CDRFileParserPst(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserPst::~CDRFileParserPst()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserPst::HasSignature(const uint8_t* data, size_t length) const
{
    const ondisk::ByteSpan bytes(data, length);
    // Checking HeaderBytes (512) first keeps every read here, and the size reads up to byte 191,
    // inside the buffer.
    return length >= HeaderBytes() && std::memcmp(data, "!BDN", 4) == 0 && ReadLe16(bytes, 8) == 0x4D53 &&
           data[14] == 1 && data[15] == 1 && ReadLe64(bytes, 16) == 0;
}

unsigned long long CDRFileParserPst::HeaderFileSize(const uint8_t* data, size_t length) const
{
    // Only the ANSI and Unicode versions are known to keep the file size.
    const ondisk::ByteSpan bytes(data, length);
    // Versions 14 and 15 keep a 32-bit size at 168, version 23 a 64-bit one at 184; any other
    // version yields 0.
    switch (ReadLe16(bytes, 10)) {
    case 14:
    case 15: return ReadLe32(bytes, 168);
    case 23: return ReadLe64(bytes, 184);
    default: return 0;
    }
}

extern "C" IDRFileParser* CreateFileParserPst(void* para) { return CreateContentFileParser<CDRFileParserPst>(para); }

}  // namespace NORV
