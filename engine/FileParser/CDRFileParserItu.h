// iTunes databases: the "mhbd" header of 104 bytes holds the file's total
// length.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserItu : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserItu(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserItu() override;

protected:
    // The header: "mhbd" and the header length 104.
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 104; }
    bool SameSize(unsigned long long given, unsigned long long length) const override;
    const char* NamePattern() const override { return "%llu.itu"; }
};

extern "C" IDRFileParser* CreateFileParserItu(void* para);

}  // namespace NORV
