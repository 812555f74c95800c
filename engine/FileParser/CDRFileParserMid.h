// Standard MIDI files: the header chunk gives the number of tracks, and the
// chunks are followed by their lengths to the end of the last track.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserMid : public CDRContentFileParser {
public:
    explicit CDRFileParserMid(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserMid() override;

    // 4 for a header chunk, else 0; the size is not read.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

    // A walk past this size ends without a confirmed end.
    static constexpr unsigned long long kMaxFileSize = 0x3FFFFFFF;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "%llu.mid"; }

private:
    unsigned m_tracksLeft = 0;
};

extern "C" IDRFileParser* CreateFileParserMid(void* para);

}  // namespace NORV
