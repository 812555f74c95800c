// MPEG audio files that begin with an ID3v2 tag (versions 2.2 to 2.4): tags
// and frames are followed by their lengths from the frame headers. An ID3v1
// tag ends the file; without one, the first position that holds neither a
// tag nor a frame ends it behind its last frame.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserMp3 : public CDRContentFileParser {
public:
    explicit CDRFileParserMp3(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserMp3() override;

    // 4 for an ID3v2.2, 2.3 or 2.4 tag header, else 0; the size is not read.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

    // A walk past this size ends without a confirmed end.
    static constexpr unsigned long long kMaxFileSize = 0xFFFFFFF;

protected:
    bool CapReached() const override { return m_fileSize > kMaxFileSize; }
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "%llu.mp3"; }

private:
    // The frame's length from its header (or its Xing header); 0 when the
    // bytes hold no frame whose length is known.
    static unsigned long long FrameLength(const uint8_t* bytes, size_t remaining);
    int Take(unsigned long long length);
    // The end at a position that holds neither a tag nor a frame.
    int EndOfFrames() const { return m_framesSeen ? PARSER_STAT_COMPLETE : PARSER_STAT_END; }

    bool m_framesSeen = false;
};

extern "C" IDRFileParser* CreateFileParserMp3(void* para);

}  // namespace NORV
