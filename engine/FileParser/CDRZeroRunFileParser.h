// Content parsers that know no end in their format: the file runs sector by
// sector from its signature to the first run of sixteen empty sectors, which
// is not part of it, or ends unconfirmed at the format's cap.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRZeroRunFileParser : public CDRContentFileParser {
public:
    static constexpr int kEmptyRunEnd = 16;

protected:
    CDRZeroRunFileParser(const tagFILE_PARSER_PARA& para, unsigned long long maxFileSize);

    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    int EndsBeforeStep() const override;

    // Whether the bytes at the file's start hold the format's signature.
    virtual bool IsStart(const uint8_t* bytes, size_t remaining) const = 0;

    // The sector run as walked; m_fileSize holds the bytes before the empty run.
    int m_zeroSectors = 0;

private:
    const unsigned long long m_maxFileSize;
    unsigned long long m_walked = 0;
};

}  // namespace NORV
