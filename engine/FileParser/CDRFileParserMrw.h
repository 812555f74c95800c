// Minolta raw images (MRW): the header block's length and the image's
// height, width and bits per pixel give the file's size.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserMrw : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserMrw(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserMrw() override;

protected:
    // The header: 00 "MRM" and 00 "PRD" at 8.
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 33; }
    const char* NamePattern() const override { return "%llu.mrw"; }
};

extern "C" IDRFileParser* CreateFileParserMrw(void* para);

}  // namespace NORV
