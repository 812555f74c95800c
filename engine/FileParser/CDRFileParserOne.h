// OneNote revision-store sections: the header after the file-type GUID
// holds the expected file length (its low 32 bits).
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserOne : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserOne(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserOne() override;

protected:
    // The header: the section file-type GUID.
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 1024; }
    const char* NamePattern() const override { return "%llu.one"; }
};

extern "C" IDRFileParser* CreateFileParserOne(void* para);

}  // namespace NORV
