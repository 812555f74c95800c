#include "FileParser/CDRZeroRunFileParser.h"

#include <cstring>

namespace NORV {

namespace {

bool AllZero(const uint8_t* bytes, size_t length)
{
    for (size_t at = 0; at + 8 <= length; at += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + at, sizeof(word));
        if (word != 0) return false;
    }
    return true;
}

}  // namespace

CDRZeroRunFileParser::CDRZeroRunFileParser(const tagFILE_PARSER_PARA& para, unsigned long long maxFileSize)
    : CDRContentFileParser(para), m_maxFileSize(maxFileSize)
{
}

int CDRZeroRunFileParser::EndsBeforeStep() const
{
    // A file that reaches the cap without its empty run has no known end.
    return m_walked >= m_maxFileSize ? PARSER_STAT_END : 0;
}

int CDRZeroRunFileParser::Step(const uint8_t* bytes, size_t remaining, int bytesPerSector)
{
    const size_t sector = static_cast<size_t>(bytesPerSector);
    if (m_walked == 0 && !IsStart(bytes, remaining)) return PARSER_STAT_END;
    // At the disk's end the last sector may be cut short.
    const size_t length = remaining < sector ? remaining : sector;
    m_walked += length;
    m_nCurLength = length;
    if (m_walked > length && AllZero(bytes, length)) {
        if (++m_zeroSectors >= kEmptyRunEnd) return PARSER_STAT_COMPLETE;
        return kGoOn;
    }
    m_zeroSectors = 0;
    m_fileSize = m_walked;
    return kGoOn;
}

}  // namespace NORV
