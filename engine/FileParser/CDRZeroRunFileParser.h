// Content parsers that cannot read their file's end from its structure: the
// file runs sector by sector from its confirmed header until sixteen empty
// sectors in a row or the disk's end, neither of which is part of it. A
// file that reaches the cap first has no confirmed end.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRZeroRunFileParser : public CDRContentFileParser {
public:
    // 4 when the header test passes on at least 512 bytes, else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

    static constexpr int kEmptySectorsAtEnd = 16;

protected:
    CDRZeroRunFileParser(const tagFILE_PARSER_PARA& para, unsigned long long capBytes)
        : CDRContentFileParser(para), m_capBytes(capBytes)
    {
    }

    virtual bool HasHeader(const uint8_t* bytes, size_t length) const = 0;

    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;

private:
    const unsigned long long m_capBytes;
    int m_zeroSectors = 0;  // empty sectors in a row since the last with data
};

}  // namespace NORV
