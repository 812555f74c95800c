// Paint Shop Pro images, carved from their header to the empty space behind them.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserPsp : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserPsp(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserPsp() override;

protected:
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.psp"; }
};

extern "C" IDRFileParser* CreateFileParserPsp(void* para);

}  // namespace NORV
