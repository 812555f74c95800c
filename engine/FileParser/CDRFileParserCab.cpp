/*
 * Validates a cabinet header and takes the cabinet's size from it. CheckFileFormat compares that
 * size with a size the caller already has. Step sets m_fileSize in a single step and completes,
 * with no walk through folders or files.
 */
#include "FileParser/CDRFileParserCab.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe16;
using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

constexpr size_t kHeaderBytes = 36;
constexpr uint8_t kVersionMinor = 3;
constexpr uint8_t kVersionMajor = 1;

// The cabinet's size, 0 when the bytes hold no cabinet header: signature,
// zero reserved fields, version 1.3, at least one folder, and the first
// file entry inside the cabinet.
unsigned long long CabinetSize(ByteSpan header)
{
    // The signature "MSCF" sits at offset 0. The stated size at 8 and the first file entry's
    // offset at 16 are read next.
    if (!header.Fits(0, kHeaderBytes) || std::memcmp(header.data, "MSCF", 4) != 0) return 0;
    const uint32_t size = ReadLe32(header, 8);
    const uint32_t firstFile = ReadLe32(header, 16);
    // Offsets 4, 12 and 20 are reserved fields, and a non-zero value rejects the header.
    if (ReadLe32(header, 4) != 0 || ReadLe32(header, 12) != 0 || ReadLe32(header, 20) != 0) return 0;
    // Byte 24 is the minor version and byte 25 the major; the 16-bit folder count at 26 must not
    // be 0.
    if (header.data[24] != kVersionMinor || header.data[25] != kVersionMajor || ReadLe16(header, 26) == 0) return 0;
    // Take size 1000: a first file offset of 36 yields 1000, and 1000 yields 0. A stated size of
    // 36 or less always yields 0.
    return firstFile >= kHeaderBytes && firstFile < size ? size : 0;
}

}  // namespace

CDRFileParserCab::CDRFileParserCab(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserCab::~CDRFileParserCab()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

int CDRFileParserCab::CheckFileFormat(unsigned char* data, int len, long long& size, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    const unsigned long long cabinet = CabinetSize(ByteSpan(data, static_cast<size_t>(len)));
    if (cabinet == 0) return PARSER_CONFIDENCE_NONE;
    // A size of 0 or less means carving. A size that matches is certain; any other size is
    // overwritten with the cabinet's and scores 1.
    if (size <= 0 || static_cast<unsigned long long>(size) == cabinet) return PARSER_CONFIDENCE_CERTAIN;
    size = static_cast<long long>(cabinet);
    return PARSER_CONFIDENCE_LOWEST;
}

int CDRFileParserCab::Step(const uint8_t* bytes, size_t remaining, int)
{
    m_fileSize = CabinetSize(ByteSpan(bytes, remaining));
    // A zero size means the header no longer checks out at this position, so the parse ends.
    return m_fileSize != 0 ? PARSER_STAT_COMPLETE : PARSER_STAT_END;
}

extern "C" IDRFileParser* CreateFileParserCab(void* para) { return CreateContentFileParser<CDRFileParserCab>(para); }

}  // namespace NORV
