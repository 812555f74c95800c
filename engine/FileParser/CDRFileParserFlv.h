// Flash video (version 1), carved from its header to the empty space behind it.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserFlv : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserFlv(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserFlv() override;

protected:
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.flv"; }
};

extern "C" IDRFileParser* CreateFileParserFlv(void* para);

}  // namespace NORV
