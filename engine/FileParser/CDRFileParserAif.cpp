/*
 * Recognises AIFF and AIFF-C files by their FORM header and takes the file length from its
 * big-endian size field, both when checking a format and when stepping through bytes.
 */
#include "FileParser/CDRFileParserAif.h"

#include <cstring>

#include "ByteSpan.h"
#include "FileParser/SizeFieldConfidence.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadBe32;

constexpr size_t kHeaderBytes = 12;
constexpr unsigned long long kChunkHeaderBytes = 8;

bool IsAiff(const uint8_t* bytes, size_t length)
{
    // Needs 12 bytes: FORM at offset 0, then a form type at offset 8 spelled AIF and followed by F
    // or C.
    return length >= kHeaderBytes && std::memcmp(bytes, "FORM", 4) == 0 && std::memcmp(bytes + 8, "AIF", 3) == 0 &&
           (bytes[11] == 'F' || bytes[11] == 'C');
}

unsigned long long FileLength(const uint8_t* bytes)
{
    // The size field counts only the bytes after itself, so the 8 bytes of chunk id and size are
    // added: a field of 1000 gives 1008. Callers pass only bytes that IsAiff has already accepted,
    // so all 12 header bytes are present.
    return ReadBe32(ByteSpan(bytes, kHeaderBytes), 4) + kChunkHeaderBytes;
}

}  // namespace

CDRFileParserAif::CDRFileParserAif(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
}

CDRFileParserAif::~CDRFileParserAif() { m_staticMemorySize.fetch_sub(sizeof(*this)); }

int CDRFileParserAif::CheckFileFormat(unsigned char* data, int len, long long& size, long long)
{
    if (!data || len < 512 || !IsAiff(data, static_cast<size_t>(len))) return PARSER_CONFIDENCE_NONE;
    return SizeFieldConfidence(size, FileLength(data), PARSER_CONFIDENCE_CERTAIN);
}

int CDRFileParserAif::Step(const uint8_t* bytes, size_t remaining, int)
{
    // Bytes that do not start an AIFF header end the parse; otherwise the one header is enough to
    // give the size.
    if (!IsAiff(bytes, remaining)) return PARSER_STAT_END;
    m_fileSize = FileLength(bytes);
    return PARSER_STAT_COMPLETE;
}

extern "C" IDRFileParser* CreateFileParserAif(void* para) { return CreateContentFileParser<CDRFileParserAif>(para); }

}  // namespace NORV
