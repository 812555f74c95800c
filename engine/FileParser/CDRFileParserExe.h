// Windows programs, libraries and drivers (the PE/COFF format): the MZ
// header points to the PE signature; the size is the header area plus the
// raw data of every section, each aligned to the file alignment. A COFF
// symbol table behind the sections (GNU linkers leave one in files not
// stripped) with its string table, and a signed file's certificate table
// behind them, belong to the file as well. Every end the headers claim is
// walked to: a file is complete only when its last byte lies on the disk.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

// The kind tests, on the first `length` bytes of a candidate: 0 without an
// MZ header (or with its PE header offset past 1000), -1 when rejected,
// else the size of the headers and the sections. Nothing past `length` is read.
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
    // What the next step reads: the headers, a table's first bytes, the last
    // byte of the part of the file that is being confirmed.
    enum class eStage { Headers, StringTable, Certificate, LastByte };

    int HeadersStep(const uint8_t* bytes, size_t remaining);
    int StringTableStep(const uint8_t* bytes, size_t remaining);
    int CertificateStep(const uint8_t* bytes, size_t remaining);
    int LastByteStep(size_t remaining);
    // Goes on to the next table behind what is confirmed, or ends complete.
    int NextTable();
    // Moves the walk forward to a file offset; the file ends unconfirmed
    // where that would not move it.
    int GoTo(unsigned long long fileOffset, eStage stage);
    // Confirms the file up to `end` by its last byte, at once when it is
    // among the `remaining` bytes at hand.
    int ConfirmUpTo(unsigned long long end, size_t remaining);

    eStage m_stage = eStage::Headers;
    unsigned long long m_extension = 0;
    unsigned long long m_position = 0;     // file offset of the bytes the next step reads
    unsigned long long m_claimedEnd = 0;   // the end the last byte confirms
    unsigned long long m_stringTable = 0;  // file offset of the string table, 0 when none
    unsigned long long m_certificate = 0;  // file offset of the certificate table, 0 when none
    unsigned long long m_certificateBytes = 0;
};

extern "C" IDRFileParser* CreateFileParserExe(void* para);

}  // namespace NORV
