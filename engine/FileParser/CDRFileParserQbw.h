// QuickBooks company files: the header counts the file's 1 KiB pages
// behind its first one.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserQbw : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserQbw(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserQbw() override;

protected:
    // The header: 56 00 00 00 56 00 00 00 and "MAUI" at 96.
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 1024; }
    const char* NamePattern() const override { return "%llu.qbw"; }
};

extern "C" IDRFileParser* CreateFileParserQbw(void* para);

}  // namespace NORV
