/*
 * Recognises FreeHand 5 drawings for the header-size carving base. A sector-read header must open
 * with the eight signature bytes, and the big-endian 32-bit word right after them is taken as the
 * file's length.
 */
#include "FileParser/CDRFileParserFh5.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ReadBe32;

// Counts the live parsers of this kind: the constructor raises it and the destructor lowers it.
std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserFh5::CDRFileParserFh5(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, ReadUnit::Sector)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserFh5::~CDRFileParserFh5()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserFh5::HasSignature(const uint8_t* bytes, size_t length) const
{
    static const uint8_t kSignature[8] = {0x41, 0x47, 0x44, 0x31, 0xBE, 0xB8, 0xBB, 0xCE};
    return length >= HeaderBytes() && std::memcmp(bytes, kSignature, sizeof(kSignature)) == 0;
}

unsigned long long CDRFileParserFh5::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    // HasSignature requires at least the 12 header bytes, so bytes 8 to 11 lie inside an accepted
    // header.
    return ReadBe32(ondisk::ByteSpan(bytes, length), 8);
}

extern "C" IDRFileParser* CreateFileParserFh5(void* para) { return CreateContentFileParser<CDRFileParserFh5>(para); }

}  // namespace NORV
