#include "FileParser/CDRZeroRunFileParser.h"

#include <cstring>

namespace NORV {

namespace {

bool IsEmpty(const uint8_t* sector, size_t length)
{
    // Whole 64-bit words; the sector size is a multiple of 512.
    for (size_t at = 0; at + 8 <= length; at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, sector + at, sizeof(word));
        if (word != 0) return false;
    }
    return true;
}

}  // namespace

int CDRZeroRunFileParser::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    return HasHeader(data, static_cast<size_t>(len)) ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

int CDRZeroRunFileParser::Step(const uint8_t* bytes, size_t remaining, int bytesPerSector)
{
    const size_t sector = static_cast<size_t>(bytesPerSector);
    // Nothing follows the disk's end: the file ends with its last sector
    // that holds data, as it would before an empty run.
    if (remaining < sector) return m_fileSize == 0 ? PARSER_STAT_END : PARSER_STAT_COMPLETE;
    if (m_fileSize == 0) {
        if (!HasHeader(bytes, remaining)) return PARSER_STAT_END;
        m_fileSize = sector;
    } else if (IsEmpty(bytes, sector)) {
        ++m_zeroSectors;
        if (m_zeroSectors == kEmptySectorsAtEnd) return PARSER_STAT_COMPLETE;
    } else {
        m_fileSize += (static_cast<unsigned long long>(m_zeroSectors) + 1) * sector;
        m_zeroSectors = 0;
    }
    m_nCurLength = sector;
    // The size counts sectors up to the last one with data; the empty ones
    // are added only when data follows them.
    if (m_fileSize + static_cast<unsigned long long>(m_zeroSectors) * sector >= m_capBytes) return PARSER_STAT_END;
    return kGoOn;
}

}  // namespace NORV
