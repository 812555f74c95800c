// Office Open XML documents (ECMA-376 packages: ZIP archives whose member
// names tell a Word document, an Excel workbook or a PowerPoint
// presentation). The archive's records are walked as a ZIP archive's; the
// first member name that betrays a kind names the file. Every tag of this
// parser also starts a ZIP archive, whose parser runs at the same sector: a
// package without such a name is left to it, so one sector gives one file.
#pragma once

#include "FileParser/CDRZipRecordParser.h"

namespace NORV {

class CDRFileParserDocx : public CDRZipRecordParser {
public:
    explicit CDRFileParserDocx(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserDocx() override;

    // 4 for a local, central or end record, else 0; the size is not read.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

    // The local file headers this parser is registered for: the flags and
    // versions the common office suites write on a package's first member.
    static constexpr size_t kTagBytes = 8;
    static constexpr size_t kTagCount = 4;
    static const uint8_t kTags[kTagCount][kTagBytes];
    static bool IsDocumentStart(const uint8_t* bytes, size_t length);
    // The kind a member name betrays, packed like a type id ("docx"), or 0.
    static unsigned long long KindOfMember(const uint8_t* name, size_t length);

    // A walk past 256 MiB ends there, complete only behind an end record.
    static constexpr unsigned long long kMaxFileSize = 0x0FFFFFFF;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    bool EndsAtEndRecord() const override { return false; }
    void OnMemberName(const uint8_t* name, size_t length) override;
    int EndsBeforeStep() const override;
    const char* NamePattern() const override;

private:
    unsigned long long m_extension = 0;
};

extern "C" IDRFileParser* CreateFileParserDocx(void* para);

}  // namespace NORV
