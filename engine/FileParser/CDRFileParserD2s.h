// Diablo II character saves of version 0x60: the signature and version,
// then the file's length.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserD2s : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserD2s(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserD2s() override;

protected:
    // The header: signature AA55AA55 and version 0x60.
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 12; }
    const char* NamePattern() const override { return "%llu.d2s"; }
};

extern "C" IDRFileParser* CreateFileParserD2s(void* para);

}  // namespace NORV
