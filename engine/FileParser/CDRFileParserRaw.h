// Panasonic RAW images ("IIU" and a zero byte), carved from their header to the empty space behind them.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserRaw : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserRaw(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserRaw() override;

protected:
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.raw"; }
};

extern "C" IDRFileParser* CreateFileParserRaw(void* para);

}  // namespace NORV
