// Hand-built streams of older Office documents for tests: property sets,
// Word, Excel and PowerPoint streams, and raw deflate data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One property of a property set: its id, its type and the value bytes
// that follow the 4-byte type.
struct OfficeProperty {
    uint32_t id;
    uint32_t type;
    std::vector<uint8_t> value;
};

OfficeProperty PropText8(uint32_t id, const std::string& text);      // type 30, with its NUL
OfficeProperty PropText16(uint32_t id, const std::u16string& text);  // type 31, with its NUL
OfficeProperty PropFileTime(uint32_t id, uint64_t fileTime);         // type 64

// A property set stream with one section per list.
std::vector<uint8_t> PropertySetBytes(const std::vector<std::vector<OfficeProperty>>& sections);

// A WordDocument stream of totalBytes whose text (8-bit, or UTF-16 when
// utf16) starts at textOffset.
std::vector<uint8_t> WordDocumentBytes(const std::string& text, bool utf16, size_t textOffset, size_t totalBytes);
// A Workbook stream: beginning of file, shared strings (8-bit), end of file.
std::vector<uint8_t> WorkbookBytes(const std::vector<std::string>& strings, size_t padToBytes = 0);

// PowerPoint records: an atom with its data, and a container of records.
std::vector<uint8_t> PptRecord(uint16_t type, const std::vector<uint8_t>& data);
std::vector<uint8_t> PptContainer(uint16_t type, const std::vector<std::vector<uint8_t>>& children);
std::vector<uint8_t> PptTextBytes(const std::string& text);     // 0x0FA8 atom
std::vector<uint8_t> PptTextChars(const std::u16string& text);  // 0x0FA0 atom

// Raw deflate data (no header) holding bytes in stored blocks.
std::vector<uint8_t> RawDeflateStored(const std::vector<uint8_t>& bytes);
// Raw deflate data compressed at level 9.
std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Bytes(const std::string& text);
