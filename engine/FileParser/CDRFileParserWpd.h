// WordPerfect documents: the prefix area holds the 64-bit document length.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserWpd : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserWpd(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserWpd() override;

protected:
    // The header: FF "WPC".
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 28; }
    const char* NamePattern() const override { return "%llu.wpd"; }
};

extern "C" IDRFileParser* CreateFileParserWpd(void* para);

}  // namespace NORV
