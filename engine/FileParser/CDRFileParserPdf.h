// PDF documents: the data is searched a sector's worth at a time for the
// end-of-file marker "%%EOF"; the document ends behind the first one that
// nothing but zeros follows in its span, its line end included, or before
// eight empty spans in a row.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserPdf : public CDRContentFileParser {
public:
    explicit CDRFileParserPdf(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserPdf() override;

    // 4 for "%PDF-" and a version digit from 1 to 9, else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

    static constexpr unsigned long long kMaxFileSize = 1ull << 38;  // 256 GiB
    static constexpr int kEmptySpansAtEnd = 8;

protected:
    bool CapReached() const override { return m_fileSize >= kMaxFileSize; }
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "%llu.pdf"; }

private:
    int m_zeroSpans = 0;
    unsigned long long m_emptyBytes = 0;  // the empty spans' bytes, counted in only when data follows
};

extern "C" IDRFileParser* CreateFileParserPdf(void* para);

}  // namespace NORV
