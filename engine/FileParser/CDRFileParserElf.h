// ELF programs, libraries and objects (the System V ABI's ELF format). The
// linkers put the section header table last, so its end is the file's end;
// a file without that table runs to the first run of empty sectors, at most
// 256 MiB.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserElf : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserElf(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserElf() override;

    static constexpr unsigned long long kMaxFileSize = 1ull << 28;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.elf"; }
};

extern "C" IDRFileParser* CreateFileParserElf(void* para);

}  // namespace NORV
