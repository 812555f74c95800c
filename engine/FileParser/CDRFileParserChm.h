// Compiled HTML Help (ITSF version 3): header section 0 holds the file
// size (its low 32 bits).
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserChm : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserChm(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserChm() override;

protected:
    // The header: "ITSF", version 3, header length 0x60, then 1.
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 120; }
    const char* NamePattern() const override { return "%llu.chm"; }
};

extern "C" IDRFileParser* CreateFileParserChm(void* para);

}  // namespace NORV
