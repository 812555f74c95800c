/*
 * Recognizes DPX images in either byte order and sizes them from the total file size field, read
 * in the order the magic number shows; CDRHeaderSizeFileParser reads by sector.
 */
#include "FileParser/CDRFileParserDpx.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadBe32;
using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

constexpr size_t kFileSizeAt = 16;
// The generic header's file information section.
constexpr unsigned long long kFileInformationBytes = 768;

// "XPDS" is "SDPX" byte-swapped, so it marks a little-endian header.
bool IsLittleEndian(const uint8_t* bytes) { return std::memcmp(bytes, "XPDS", 4) == 0; }

}  // namespace

CDRFileParserDpx::CDRFileParserDpx(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para, ReadUnit::Sector)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserDpx::~CDRFileParserDpx()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserDpx::HasSignature(const uint8_t* bytes, size_t length) const
{
    // Needs 20 bytes to cover the size field, plus either magic and 'V' at offset 8.
    return length >= kFileSizeAt + 4 && (std::memcmp(bytes, "SDPX", 4) == 0 || IsLittleEndian(bytes)) &&
           bytes[8] == 'V';
}

unsigned long long CDRFileParserDpx::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    const ByteSpan header(bytes, length);
    return IsLittleEndian(bytes) ? ReadLe32(header, kFileSizeAt) : ReadBe32(header, kFileSizeAt);
}

// The 768-byte file information section is given as the header's length.
unsigned long long CDRFileParserDpx::HeaderBytes() const { return kFileInformationBytes; }

extern "C" IDRFileParser* CreateFileParserDpx(void* para) { return CreateContentFileParser<CDRFileParserDpx>(para); }

}  // namespace NORV
