// GIF images (GIF87a and GIF89a): header and colour tables, extension
// blocks, image descriptors and their data sub-blocks are followed to the
// trailer byte.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserGif : public CDRContentFileParser {
public:
    explicit CDRFileParserGif(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserGif() override;

    // 4 for a GIF87a or GIF89a header, else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

    // A walk that reaches 256 MiB without a trailer ends unconfirmed.
    static constexpr unsigned long long kMaxFileSize = 1ull << 28;
    // Stepping over unknown bytes one at a time stops past 32 MiB.
    static constexpr unsigned long long kMaxResyncSize = (1ull << 25) + 1;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "Image_%llu.gif"; }

private:
    // The block introduced at bytes + at; the bytes before it are taken with it.
    int BlockStep(const uint8_t* bytes, size_t remaining, size_t at);
    int Take(unsigned long long length);
};

extern "C" IDRFileParser* CreateFileParserGif(void* para);

}  // namespace NORV
