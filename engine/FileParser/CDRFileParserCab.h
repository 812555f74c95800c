// Cabinet files (the published cabinet format): the header states the
// cabinet's total size.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserCab : public CDRContentFileParser {
public:
    explicit CDRFileParserCab(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserCab() override;

    // 4 for a cabinet header while carving or when a positive size equals
    // the cabinet's; else its size written into that size and 1.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "%llu.cab"; }
};

extern "C" IDRFileParser* CreateFileParserCab(void* para);

}  // namespace NORV
