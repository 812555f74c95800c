// Vegas projects, whose container begins with a lower-case "riff": the container's size field.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserVeg : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserVeg(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserVeg() override;

protected:
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 24; }
    int Confidence() const override { return 3; }
    const char* NamePattern() const override { return "%llu.veg"; }
};

extern "C" IDRFileParser* CreateFileParserVeg(void* para);

}  // namespace NORV
