// Layered image documents (PSD, version 1, and the large document format
// PSB, version 2): header, colour mode data, image resources and layer
// information are passed by their lengths; the image data's length follows
// from the header for raw data and from the row byte counts for run-length
// data. Compressed (ZIP) data records no length and is left unconfirmed.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserPsd : public CDRContentFileParser {
public:
    explicit CDRFileParserPsd(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserPsd() override;

    // 4 for "8BPS" with a version below 256, else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

    static constexpr unsigned long long kMaxFileSize = 1ull << 37;  // 128 GiB

protected:
    bool CapReached() const override { return m_fileSize >= m_nMaxFileSize; }
    unsigned long long GetReadUnit(int bytesPerSector) const override;
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "%llu.psd"; }

private:
    enum eSection { kHeader, kResources, kLayers, kDataHeader, kRowCounts };

    int HeaderStep(const uint8_t* bytes, size_t remaining);
    int DataHeaderStep(const uint8_t* bytes, size_t remaining);
    int RowCountsStep(const uint8_t* bytes, size_t remaining);
    // Takes `length` bytes and goes on with `next`.
    int Take(unsigned long long length, eSection next);
    // The file ends `dataBytes` past the walk's position.
    int EndAfter(unsigned long long dataBytes);

    eSection m_section = kHeader;
    unsigned long long m_filePos = 0;  // the walk's offset from the file's start
    bool m_isPsb = false;
    unsigned long long m_channels = 0, m_height = 0, m_width = 0, m_depth = 0;
    unsigned long long m_rowsLeft = 0;      // run-length row counts still to add
    unsigned long long m_rowDataBytes = 0;  // their sum so far
};

extern "C" IDRFileParser* CreateFileParserPsd(void* para);

}  // namespace NORV
