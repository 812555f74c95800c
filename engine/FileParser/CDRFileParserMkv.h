// Matroska and WebM files (EBML documents): the EBML header is confirmed,
// then the segment is passed by its size. A segment of unknown size is
// walked element by element, its clusters too, to the first position that
// continues it.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

// The EBML variable-size integer at p: its value without the length marker,
// and its length in bytes (1 to 8) in `length`; length 9 when the first
// byte is 0 or the integer runs past the `available` bytes.
unsigned long long GetEbmlSize(const unsigned char* p, size_t available, unsigned char& length);

class CDRFileParserMkv : public CDRContentFileParser {
public:
    explicit CDRFileParserMkv(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserMkv() override;

    // 4 for a valid EBML header; a caller that expects another size is told
    // the header's length and answered 1.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "%llu.mkv"; }

private:
    enum eLevel { kInHeader, kAtSegment, kInSegment, kInCluster };
    int SegmentStep(const uint8_t* bytes, size_t remaining);
    int ElementStep(const uint8_t* bytes, size_t remaining);
    int Take(unsigned long long length);
    // The end at a position that continues no element of the segment.
    int EndOfElements() const;

    eLevel m_level = kInHeader;
    bool m_tracksSeen = false;
    bool m_clusterSeen = false;
};

extern "C" IDRFileParser* CreateFileParserMkv(void* para);

}  // namespace NORV
