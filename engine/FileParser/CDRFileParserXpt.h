// XPCOM type libraries: the file length of the header.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

// Overrides only the tag test, the length field, the header size and the output name pattern of
// CDRHeaderSizeFileParser.
class CDRFileParserXpt : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserXpt(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserXpt() override;

protected:
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    // 24 is the smallest head that holds the big-endian length, which ends at byte 24.
    unsigned long long HeaderBytes() const override { return 24; }
    const char* NamePattern() const override { return "%llu.xpt"; }
};

extern "C" IDRFileParser* CreateFileParserXpt(void* para);

}  // namespace NORV
