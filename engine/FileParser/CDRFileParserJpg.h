// JPEG images (ISO/IEC 10918-1 interchange format; JFIF and Exif files):
// the marker segments are followed by their lengths to the end-of-image
// marker, scan data is walked to its next 0xFF. A frame header gives an
// estimate of the scan data's largest size, which ends a file whose
// end-of-image marker is lost.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserJpg : public CDRContentFileParser {
public:
    explicit CDRFileParserJpg(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserJpg() override;

    // 4 for JFIF, 3 for another APP0 segment, 2 for any other FF D8 FF.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

    // A walk that reaches 256 MiB ends without a confirmed end.
    static constexpr unsigned long long kMaxFileSize = 1ull << 28;

protected:
    bool CapReached() const override { return m_fileSize >= kMaxFileSize; }
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "IMG_%llu.jpg"; }

private:
    int MarkerStep(const uint8_t* bytes, size_t remaining);
    int FrameStep(const uint8_t* bytes, size_t remaining);
    int ScanStep(const uint8_t* bytes, size_t remaining);
    // Takes `length` bytes and goes on, unless the cap is reached.
    int Take(unsigned long long length);

    unsigned long long m_scanBudget = 0;  // estimate of scan data left; 0 without one
    bool m_inScan = false;
    bool m_soiSeen = false;
};

extern "C" IDRFileParser* CreateFileParserJpg(void* para);

}  // namespace NORV
