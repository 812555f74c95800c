/*
 * Recognises QuickBooks company files by two repeated 32-bit words and a text tag at offset 96,
 * and sizes them from a page count in the 1024-byte header.
 */
#include "FileParser/CDRFileParserQbw.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

}  // namespace

CDRFileParserQbw::CDRFileParserQbw(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserQbw::~CDRFileParserQbw()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserQbw::HasSignature(const uint8_t* bytes, size_t length) const
{
    static const uint8_t kHeader[8] = {0x56, 0, 0, 0, 0x56, 0, 0, 0};
    // These tests need only 100 bytes, though HeaderBytes is 1024.
    return length >= 100 && std::memcmp(bytes, kHeader, sizeof(kHeader)) == 0 &&
           std::memcmp(bytes + 96, "MAUI", 4) == 0;
}

unsigned long long CDRFileParserQbw::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    // The count is widened before multiplying so it cannot overflow 32 bits, and the first page is
    // added: a count of 10 gives 11,264 bytes.
    return static_cast<unsigned long long>(ReadLe32(ondisk::ByteSpan(bytes, length), 52)) * 1024 + 1024;
}

extern "C" IDRFileParser* CreateFileParserQbw(void* para) { return CreateContentFileParser<CDRFileParserQbw>(para); }

}  // namespace NORV
