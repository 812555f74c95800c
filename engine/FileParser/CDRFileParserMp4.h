// MP4, M4A, 3GP and QuickTime files (ISO base media file format): the
// top-level boxes are followed by their sizes, 64-bit sizes included. Once
// the file-type, movie and media-data boxes have been walked, the first
// position that holds no box of the file ends it complete: free space,
// other data or the next file's file-type box.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserMp4 : public CDRContentFileParser {
public:
    explicit CDRFileParserMp4(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserMp4() override;

    // 4 for a file-type box followed by a top-level box, 2 when the second
    // box lies past the offered bytes, else 0. Picks the extension from the
    // major brand; the size is not read.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override;

private:
    // The end at a position that holds no box of this file.
    int EndOfBoxes() const;

    unsigned long long m_extension;
    bool m_fileTypeSeen = false;
    bool m_movieSeen = false;
    bool m_mediaDataSeen = false;
};

extern "C" IDRFileParser* CreateFileParserMp4(void* para);

}  // namespace NORV
