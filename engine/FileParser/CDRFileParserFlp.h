// FL Studio projects: the "FLhd" chunk of length 6, then the data
// chunk's length.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserFlp : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserFlp(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserFlp() override;

protected:
    // The header: "FLhd" and 6.
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 16; }
    bool SameSize(unsigned long long given, unsigned long long length) const override;
    const char* NamePattern() const override { return "%llu.flp"; }
};

extern "C" IDRFileParser* CreateFileParserFlp(void* para);

}  // namespace NORV
