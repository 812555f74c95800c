// Flash SWF files, uncompressed ("FWS") or compressed ("CWS"): the header
// states the file's length (for a compressed file, its length once
// inflated, which covers the stored bytes).
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserSwf : public CDRContentFileParser {
public:
    explicit CDRFileParserSwf(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserSwf() override;

    // 3 for an SWF header, else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "%llu.swf"; }
};

extern "C" IDRFileParser* CreateFileParserSwf(void* para);

}  // namespace NORV
