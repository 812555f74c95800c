/*
 * Recognises PKCS #12 stores by a fixed DER lead-in and sizes them from the outer SEQUENCE's
 * two-byte length. The overrides supply the signature test, the 22-byte header length and the size
 * read to CDRHeaderSizeFileParser.
 */
#include "FileParser/CDRFileParserPfx.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ReadBe16;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserPfx::CDRFileParserPfx(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserPfx::~CDRFileParserPfx()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserPfx::HasSignature(const uint8_t* bytes, size_t length) const
{
    static const uint8_t kVersion[5] = {0x02, 0x01, 0x03, 0x30, 0x82};
    static const uint8_t kDataOid[11] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
    // The length is checked against HeaderBytes first, so every compare, up to byte 21, stays
    // inside the buffer.
    return length >= HeaderBytes() && bytes[0] == 0x30 && bytes[1] == 0x82 &&
           std::memcmp(bytes + 4, kVersion, sizeof(kVersion)) == 0 &&
           std::memcmp(bytes + 11, kDataOid, sizeof(kDataOid)) == 0;
}

unsigned long long CDRFileParserPfx::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    // The big-endian length at offset 2 counts only what follows the 4-byte SEQUENCE head, so 4 is
    // added: a field of 2560 gives 2564 bytes.
    return ReadBe16(ondisk::ByteSpan(bytes, length), 2) + 4ull;
}

extern "C" IDRFileParser* CreateFileParserPfx(void* para) { return CreateContentFileParser<CDRFileParserPfx>(para); }

}  // namespace NORV
