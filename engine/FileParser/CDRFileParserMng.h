// MNG animations (the MNG format): the chunk chain to MEND, embedded PNG and JNG images included.
#pragma once

#include "FileParser/CDRChunkFileParser.h"

namespace NORV {

class CDRFileParserMng : public CDRChunkFileParser {
public:
    explicit CDRFileParserMng(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserMng() override;

protected:
    const char* NamePattern() const override { return "%llu.mng"; }
};

extern "C" IDRFileParser* CreateFileParserMng(void* para);

}  // namespace NORV
