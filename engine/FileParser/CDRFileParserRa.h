// RealMedia files (".RMF", as written for .rm and .ra files today) and
// RealAudio 2.0 files (".ra" version 4). A RealMedia file is walked chunk
// by chunk, its data chunks packet by packet, to the first position that
// continues none of them; a RealAudio header states the file's length.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserRa : public CDRContentFileParser {
public:
    explicit CDRFileParserRa(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserRa() override;

    // 4 for a RealMedia file header or a RealAudio 2.0 header, else 0; the
    // RealAudio length answers a caller that expects another size.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "%llu.ra"; }

private:
    int ChunkStep(const uint8_t* bytes, size_t remaining);
    int PacketStep(const uint8_t* bytes, size_t remaining);
    int Take(unsigned long long length);
    // The end at a position that continues no chunk of this file.
    int EndOfChunks() const;

    uint32_t m_packetsLeft = 0;
    bool m_propertiesSeen = false;
    bool m_dataSeen = false;
    bool m_behindPackets = false;
};

extern "C" IDRFileParser* CreateFileParserRa(void* para);

}  // namespace NORV
