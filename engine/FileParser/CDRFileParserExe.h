// Windows programs, libraries and drivers (the PE/COFF format): the MZ
// header points to the PE signature; the size is the header area plus the
// raw data of every section, each aligned to the file alignment, and a
// signed file's certificate table behind them. A COFF
// symbol table behind the sections (GNU linkers leave one in files not
// stripped) and its string table belong to the file as well.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

// The kind tests, on the first `length` bytes of a candidate: 0 without an
// MZ header (or with its PE header offset past 1000), -1 when rejected,
// else the file's size. Nothing past `length` is read.
long long IsDllFile(const unsigned char* p, size_t length);
long long IsSysFile(const unsigned char* p, size_t length);
long long IsExeFile(const unsigned char* p, size_t length);

class CDRFileParserExe : public CDRContentFileParser {
public:
    explicit CDRFileParserExe(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserExe() override;

    // 4 for an MZ header while carving; with a positive size, 4 when the
    // kind tests give the same, else that result written into it and 1.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override;

private:
    int HeaderStep(const uint8_t* bytes, size_t remaining);
    int StringTableStep(const uint8_t* bytes, size_t remaining);

    unsigned long long m_extension = 0;
    unsigned long long m_stringTable = 0;  // file offset of the string table, 0 when none
};

extern "C" IDRFileParser* CreateFileParserExe(void* para);

}  // namespace NORV
