// XV thumbnails ("P7 332" portable pixmaps): no end mark, so the file runs to the empty space behind it.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserXv : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserXv(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserXv() override;

protected:
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.xv"; }
};

extern "C" IDRFileParser* CreateFileParserXv(void* para);

}  // namespace NORV
