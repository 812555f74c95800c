// QuickBooks backups: the header holds the file length.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserQbb : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserQbb(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserQbb() override;

protected:
    // The header: the ten header bytes.
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 59; }
    const char* NamePattern() const override { return "%llu.qbb"; }
};

extern "C" IDRFileParser* CreateFileParserQbb(void* para);

}  // namespace NORV
