// Binary STL models whose 80-byte header begins "solid " and ends in
// blanks: the triangle count gives the size.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserStl : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserStl(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserStl() override;

protected:
    // The header: "solid " and blanks at 64 to 79.
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 84; }
    const char* NamePattern() const override { return "%llu.stl"; }
};

extern "C" IDRFileParser* CreateFileParserStl(void* para);

}  // namespace NORV
