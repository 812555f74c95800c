// Slide text of a binary presentation, after the published PowerPoint binary
// file format: records of an 8-byte header (16-bit version and instance,
// 16-bit type, 32-bit data length, little-endian) and their data; container
// records hold further records, text atoms hold characters.
#pragma once

#include <string>

namespace NORV {

enum E_PPT_PARSER_STAT {
    PPT_PARSER_OK = 0,
    PPT_PARSER_NO_DATA = 2,
    PPT_PARSER_NO_TEXT = 3,
    PPT_PARSER_LIMIT = 4,
    PPT_PARSER_COLLECT = 5,
};

class CPowerPoint {
public:
    CPowerPoint() = default;
    virtual ~CPowerPoint() = default;

    void SetCharLimit(int limit) { m_charLimit = limit; }

    // 1 for an atom type (its data is not records), 2 for a container.
    static int RecordClass(unsigned short recordType);
    // Walks the records in data; PPT_PARSER_NO_DATA for fewer than 8 bytes,
    // PPT_PARSER_LIMIT when a record below reached the limit, else state.
    E_PPT_PARSER_STAT ParserContainer(unsigned char* data, unsigned int length, E_PPT_PARSER_STAT state);
    // One atom: header and data in length bytes.
    E_PPT_PARSER_STAT ParserRecord(unsigned char* data, unsigned int length, E_PPT_PARSER_STAT state);
    // text = the collected text in UTF-8; returns its length in bytes.
    int GetUtf8Text(std::string& text) const;

    static std::wstring& replace_wstr(std::wstring& text, const std::wstring& from, const std::wstring& to);

private:
    E_PPT_PARSER_STAT WalkContainer(const unsigned char* data, unsigned int length, E_PPT_PARSER_STAT state, int depth);
    void RemovePlaceholders(std::wstring& characters) const;

    std::wstring m_text;
    int m_charLimit = 0;
    int m_collected = 0;
};

}  // namespace NORV
