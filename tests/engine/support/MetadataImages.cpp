/*
 * Builds small pictures that carry metadata. CTiffWriter lays out TIFF directories in either byte
 * order, putting texts longer than four bytes after the directories and growing the buffer as it
 * goes. BuildTiff sizes and places the directories and links the first to the EXIF one.
 * JpegSegment and PngChunk frame payloads with their lengths, plus a CRC for PNG. BuildJpeg and
 * BuildPng place caller segments or chunks between fixed headers and a small image body.
 */
#include "MetadataImages.h"

#include <zlib.h>

#include <algorithm>

namespace {

// TIFF field types for ASCII and LONG; 34665 is the tag of the EXIF directory pointer.
constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTagExifIfd = 34665;

class CTiffWriter {
public:
    explicit CTiffWriter(bool bigEndian) : m_big(bigEndian) {}

    void Put16(Bytes& out, size_t at, uint16_t v) const
    {
        // Big-endian puts the high byte first: 0x1234 becomes 12 34, and little-endian writes 34
        // 12.
        out[at] = static_cast<uint8_t>(m_big ? v >> 8 : v);
        out[at + 1] = static_cast<uint8_t>(m_big ? v : v >> 8);
    }
    void Put32(Bytes& out, size_t at, uint32_t v) const
    {
        // Halves go in byte order, so 0x00010002 is written big-endian as 00 01 00 02.
        Put16(out, at, static_cast<uint16_t>(m_big ? v >> 16 : v));
        Put16(out, at + 2, static_cast<uint16_t>(m_big ? v : v >> 16));
    }
    // A count field, 12 bytes per entry and a 4-byte next-directory offset: 3 entries take 42
    // bytes. The next offset stays zero from the buffer's fill, which ends the chain.
    static size_t DirectoryBytes(size_t entries) { return 2 + entries * 12 + 4; }

    // Writes a directory at `at` whose texts go to `textAt` onwards.
    void Directory(Bytes& out, size_t at, const std::vector<tagTiffText>& texts, size_t& textAt,
                   uint32_t exifOffset) const
    {
        // A non-zero exifOffset adds one pointer entry, so an offset of 0 means no EXIF directory.
        const size_t entries = texts.size() + (exifOffset ? 1 : 0);
        Put16(out, at, static_cast<uint16_t>(entries));
        size_t entry = at + 2;
        for (const tagTiffText& t : texts) {
            // The count includes the terminating zero.
            const uint32_t count = static_cast<uint32_t>(t.text.size() + 1);
            Put16(out, entry, t.tag);
            Put16(out, entry + 2, kTypeAscii);
            Put32(out, entry + 4, count);
            // Up to four bytes fit in the entry's own value field, so "abc" with its zero sits
            // inline. The zero comes from the zero-filled buffer.
            if (count <= 4) {
                std::copy(t.text.begin(), t.text.end(), out.begin() + static_cast<long>(entry + 8));
            } else {
                Put32(out, entry + 8, static_cast<uint32_t>(textAt));
                // Longer texts go past the directories, and the buffer grows with zeros, which
                // also supplies each text's terminator.
                out.resize(std::max(out.size(), textAt + count), 0);
                std::copy(t.text.begin(), t.text.end(), out.begin() + static_cast<long>(textAt));
                textAt += count;
            }
            entry += 12;
        }
        if (exifOffset) {
            Put16(out, entry, kTagExifIfd);
            Put16(out, entry + 2, kTypeLong);
            Put32(out, entry + 4, 1);
            Put32(out, entry + 8, exifOffset);
        }
    }

private:
    bool m_big;
};

void Append(Bytes& out, const Bytes& part) { out.insert(out.end(), part.begin(), part.end()); }

void PutBe32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

Bytes Deflate(const std::string& text)
{
    // compressBound gives the worst-case size. compress2 writes the real size back into size,
    // which then trims the vector; 9 is the highest compression level.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    Bytes out(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9);
    out.resize(size);
    return out;
}

}  // namespace

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& part : parts) Append(out, part);
    return out;
}

Bytes BuildTiff(bool bigEndian, const std::vector<tagTiffText>& first, const std::vector<tagTiffText>& exif)
{
    const CTiffWriter w(bigEndian);
    const size_t firstAt = 8;
    // The first directory has one extra entry for the EXIF pointer. Two texts plus EXIF make 3
    // entries, 42 bytes, so exifAt is 50.
    const size_t exifAt = firstAt + CTiffWriter::DirectoryBytes(first.size() + (exif.empty() ? 0 : 1));
    // With one EXIF text, that directory takes 18 bytes and texts begin at 68.
    size_t textAt = exifAt + (exif.empty() ? 0 : CTiffWriter::DirectoryBytes(exif.size()));
    Bytes out(textAt, 0);
    // The header is "II" or "MM", then 42 in the chosen order, then the first directory's offset,
    // 8.
    out[0] = out[1] = bigEndian ? 'M' : 'I';
    w.Put16(out, 2, 42);
    w.Put32(out, 4, static_cast<uint32_t>(firstAt));
    w.Directory(out, firstAt, first, textAt, exif.empty() ? 0 : static_cast<uint32_t>(exifAt));
    // textAt carries on from the first directory's texts, so the two directories' texts never
    // overlap.
    if (!exif.empty()) w.Directory(out, exifAt, exif, textAt, 0);
    return out;
}

Bytes JpegSegment(uint8_t code, const Bytes& payload)
{
    // The length counts its own two bytes: the 14-byte JFIF payload gives 16, written 00 10.
    const size_t length = payload.size() + 2;
    return Concat({{0xFF, code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)}, payload});
}

Bytes ExifSegment(const Bytes& tiff) { return JpegSegment(0xE1, Concat({{'E', 'x', 'i', 'f', 0, 0}, tiff})); }

Bytes CommentSegment(const std::string& text) { return JpegSegment(0xFE, ToBytes(text)); }

Bytes BuildJpeg(const std::vector<Bytes>& segments)
{
    Bytes out = {0xFF, 0xD8};
    // JFIF identifier, version 1.1, no density units, a 1 by 1 density and no thumbnail.
    Append(out, JpegSegment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    for (const Bytes& s : segments) Append(out, s);
    // 16 x 16 pixels, three components at one sample per block each.
    Append(out, JpegSegment(0xC0, {8, 0, 16, 0, 16, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1}));
    // Scan header: three components with their table selectors, spectral range 0 to 63 and no
    // successive approximation.
    Append(out, JpegSegment(0xDA, {3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0}));
    // The 600 bytes run from 0x10 to 0x6F and hold no 0xFF, so they need no stuffing and no marker
    // appears before the end.
    for (int i = 0; i < 600; ++i) out.push_back(static_cast<uint8_t>(0x10 + i % 0x60));
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

Bytes PngChunk(const char* type, const Bytes& data)
{
    Bytes out;
    // The length counts the data only, while the CRC covers the type and the data.
    PutBe32(out, static_cast<uint32_t>(data.size()));
    const Bytes typeAndData = Concat({Bytes(type, type + 4), data});
    Append(out, typeAndData);
    PutBe32(out, static_cast<uint32_t>(crc32(0, typeAndData.data(), static_cast<uInt>(typeAndData.size()))));
    return out;
}

Bytes PngText(const std::string& keyword, const std::string& text)
{
    return PngChunk("tEXt", Concat({ToBytes(keyword), {0}, ToBytes(text)}));
}

Bytes PngCompressedText(const std::string& keyword, const std::string& text)
{
    // Keyword, a zero separator, compression method 0, then the zlib stream.
    return PngChunk("zTXt", Concat({ToBytes(keyword), {0, 0}, Deflate(text)}));
}

Bytes PngInternationalText(const std::string& keyword, const std::string& text, bool compressed)
{
    const Bytes body = compressed ? Deflate(text) : ToBytes(text);
    // Keyword, a separator, the compression flag, method 0, then an empty language tag and an
    // empty translated keyword, each ended by a zero.
    return PngChunk("iTXt", Concat({ToBytes(keyword), {0, static_cast<uint8_t>(compressed ? 1 : 0), 0, 0, 0}, body}));
}

Bytes BuildPng(const std::vector<Bytes>& chunks)
{
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 16 by 16 pixels, 8 bits per sample, colour type 2 (RGB), and default compression, filter and
    // interlace.
    Append(out, PngChunk("IHDR", {0, 0, 0, 16, 0, 0, 0, 16, 8, 2, 0, 0, 0}));
    for (const Bytes& c : chunks) Append(out, c);
    Bytes pixels(64, 0x5A);
    Append(out, PngChunk("IDAT", pixels));
    Append(out, PngChunk("IEND", {}));
    return out;
}
