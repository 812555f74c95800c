/*
 * Builds the byte streams of older Office formats for tests. The property helpers make typed
 * values that PropertySetBytes lays out in sections with their offsets. The Word and Excel
 * builders write fixed header fields and the text. The PowerPoint helpers wrap data in 8-byte
 * record headers and can nest records in containers. The two deflate helpers make raw deflate
 * data, one uncompressed in stored blocks and one through zlib.
 */
#include "OfficeStreamBytes.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "PutBytes.h"

namespace {

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

void AppendLe(std::vector<uint8_t>& out, uint64_t value, size_t width)
{
    // Writes the low `width` bytes, lowest first, e.g. 0x0809 at width 2 gives 09 08.
    for (size_t k = 0; k < width; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

}  // namespace

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

OfficeProperty PropText8(uint32_t id, const std::string& text)
{
    std::vector<uint8_t> value;
    // The count includes the NUL. "ab" gives count 3, then a, b, 0, for 7 bytes padded to 8.
    AppendLe(value, text.size() + 1, 4);
    Append(value, Bytes(text));
    value.push_back(0);
    while (value.size() % 4) value.push_back(0);
    return {id, 30, value};
}

OfficeProperty PropText16(uint32_t id, const std::u16string& text)
{
    std::vector<uint8_t> value;
    // The count is in characters including the NUL, and each character takes 2 bytes before
    // padding to 4.
    AppendLe(value, text.size() + 1, 4);
    for (char16_t c : text) AppendLe(value, c, 2);
    AppendLe(value, 0, 2);
    while (value.size() % 4) value.push_back(0);
    return {id, 31, value};
}

OfficeProperty PropFileTime(uint32_t id, uint64_t fileTime)
{
    std::vector<uint8_t> value;
    AppendLe(value, fileTime, 8);
    return {id, 64, value};
}

std::vector<uint8_t> PropertySetBytes(const std::vector<std::vector<OfficeProperty>>& sections)
{
    // A 28-byte header, then 20 bytes per section: a 16-byte id left zero and a 4-byte offset.
    // Section s's offset sits at 28 + 20s + 16 = 44 + 20s.
    std::vector<uint8_t> out(28 + 20 * sections.size(), 0);
    PutLe16(out, 0, 0xFFFE);
    PutLe32(out, 24, static_cast<uint32_t>(sections.size()));
    for (size_t s = 0; s < sections.size(); ++s) {
        // The section's offset is the stream's size before that section is appended, so each one
        // points just past the previous section.
        PutLe32(out, 44 + 20 * s, static_cast<uint32_t>(out.size()));
        const std::vector<OfficeProperty>& props = sections[s];
        std::vector<uint8_t> section(8 + 8 * props.size(), 0);
        PutLe32(section, 4, static_cast<uint32_t>(props.size()));
        for (size_t p = 0; p < props.size(); ++p) {
            PutLe32(section, 8 + 8 * p, props[p].id);
            // Property offsets are measured from the section's start. Each is the section's size
            // before that property's type and value are appended.
            PutLe32(section, 12 + 8 * p, static_cast<uint32_t>(section.size()));
            AppendLe(section, props[p].type, 4);
            Append(section, props[p].value);
        }
        // The section size is written last, once all values are in.
        PutLe32(section, 0, static_cast<uint32_t>(section.size()));
        Append(out, section);
    }
    return out;
}

std::vector<uint8_t> WordDocumentBytes(const std::string& text, bool utf16, size_t textOffset, size_t totalBytes)
{
    std::vector<uint8_t> out(totalBytes, 0);
    PutLe16(out, 0, 0xA5EC);
    PutLe16(out, 2, 193);
    PutLe16(out, 32, 14);
    PutLe16(out, 62, 22);
    PutLe16(out, 152, 0);  // no file-information entries; no newer version follows
    const size_t textBytes = utf16 ? 2 * text.size() : text.size();
    // Text start and end go at 24 and 28. The end is start plus byte count, e.g. "hi" as UTF-16 at
    // 0x800 ends at 0x804.
    PutLe32(out, 24, static_cast<uint32_t>(textOffset));
    PutLe32(out, 28, static_cast<uint32_t>(textOffset + textBytes));
    for (size_t k = 0; k < text.size(); ++k) {
        if (utf16)
            PutLe16(out, textOffset + 2 * k, static_cast<uint8_t>(text[k]));
        else
            out.at(textOffset + k) = static_cast<uint8_t>(text[k]);
    }
    return out;
}

std::vector<uint8_t> WorkbookBytes(const std::vector<std::string>& strings, size_t padToBytes)
{
    std::vector<uint8_t> out;
    // A beginning-of-file record 0x0809 with a 16-byte zero body. The shared string table 0x00FC
    // below gives both of its counts as strings.size(), and each string has a 2-byte length, a
    // flags byte of 0 for 8-bit characters, and the characters.
    AppendLe(out, 0x0809, 2);
    AppendLe(out, 16, 2);
    out.resize(out.size() + 16, 0);
    std::vector<uint8_t> sst;
    AppendLe(sst, strings.size(), 4);
    AppendLe(sst, strings.size(), 4);
    for (const std::string& s : strings) {
        AppendLe(sst, s.size(), 2);
        sst.push_back(0);
        Append(sst, Bytes(s));
    }
    AppendLe(out, 0x00FC, 2);
    // The record length field is 2 bytes, so a table over 0xFFFF bytes has its length truncated.
    AppendLe(out, sst.size(), 2);
    Append(out, sst);
    AppendLe(out, 0x000A, 2);
    AppendLe(out, 0, 2);
    // Padding only grows the stream; a longer stream stays as it is.
    if (out.size() < padToBytes) out.resize(padToBytes, 0);
    return out;
}

std::vector<uint8_t> PptRecord(uint16_t type, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    // Header: 2 zero bytes of version and instance, the 2-byte type, then the 4-byte data length.
    AppendLe(out, 0, 2);
    AppendLe(out, type, 2);
    AppendLe(out, data.size(), 4);
    Append(out, data);
    return out;
}

std::vector<uint8_t> PptContainer(uint16_t type, const std::vector<std::vector<uint8_t>>& children)
{
    std::vector<uint8_t> data;
    for (const std::vector<uint8_t>& child : children) Append(data, child);
    std::vector<uint8_t> out = PptRecord(type, data);
    out[0] = 0x0F;  // version 0xF marks a container
    return out;
}

std::vector<uint8_t> PptTextBytes(const std::string& text) { return PptRecord(0x0FA8, Bytes(text)); }

std::vector<uint8_t> PptTextChars(const std::u16string& text)
{
    std::vector<uint8_t> data;
    for (char16_t c : text) AppendLe(data, c, 2);
    return PptRecord(0x0FA0, data);
}

std::vector<uint8_t> RawDeflateStored(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out;
    size_t at = 0;
    do {
        // A stored block holds at most 0xFFFF bytes, e.g. 70000 bytes give 65535 in a non-final
        // block and 4465 in the final one. The do-while still emits one final empty block for
        // empty input: 01 00 00 FF FF.
        const size_t n = std::min<size_t>(0xFFFF, bytes.size() - at);
        // Bit 0 is the final flag and the block type bits are 00 (stored), so each header fits in
        // one whole byte.
        out.push_back(at + n == bytes.size() ? 1 : 0);  // final flag, stored
        AppendLe(out, n, 2);
        // The block length is followed by its one's complement, e.g. 0x0003 then 0xFFFC.
        AppendLe(out, static_cast<uint16_t>(~n), 2);
        out.insert(out.end(), bytes.begin() + at, bytes.begin() + at + n);
        at += n;
    } while (at < bytes.size());
    return out;
}

std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& bytes)
{
    z_stream stream{};
    // Negative window bits ask zlib for raw deflate, with no header or checksum trailer.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound sizes the buffer so that the single Z_FINISH call can finish the stream.
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // The stream is released before any throw, so a failed deflate leaks nothing.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}
