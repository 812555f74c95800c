/*
 * Builds large files of several formats whose bodies are random bytes from a seeded generator, so
 * the same seed gives the same file. Each builder writes the format's header structures, then a
 * body that grows with its count argument, then the format's ending. LargeFilesOfEachKind scales
 * each body from leastBytes and gives each kind its own seed offset.
 */
#include "LargeContentFiles.h"

#include <zlib.h>

#include <cstdio>
#include <random>

#include "CompoundFileBuilder.h"
#include "OfficeStreamBytes.h"
#include "PutBytes.h"
#include "ZipImageBuilder.h"

namespace {

void Append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void AppendText(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

void AppendRandom(std::vector<uint8_t>& out, size_t count, std::mt19937& random)
{
    for (size_t k = 0; k < count; ++k) out.push_back(static_cast<uint8_t>(random()));
}

void AppendBe32(std::vector<uint8_t>& out, uint32_t value)
{
    out.resize(out.size() + 4);
    // PutBe32 writes the value big-endian into the four bytes just added.
    PutBe32(out, out.size() - 4, value);
}

void AppendPngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    AppendBe32(out, static_cast<uint32_t>(data.size()));
    const size_t typeAt = out.size();
    AppendText(out, type);
    out.insert(out.end(), data.begin(), data.end());
    // The PNG CRC covers the chunk type and data but not the length, which is why it starts at
    // typeAt and spans 4 + data.size().
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    AppendBe32(out, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> LargeJpeg(size_t scanBytes, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out;
    Append(out, {0xFF, 0xD8});
    Append(out,
           {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00});
    Append(out, {0xFF, 0xDB, 0x00, 0x43, 0x00});
    AppendRandom(out, 64, random);
    // 2048 x 1536, luma sampled 2 x 2, chroma 1 x 1.
    Append(out, {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x06, 0x00, 0x08, 0x00, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03,
                 0x11, 0x01});
    Append(out, {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00});
    for (size_t k = 0; k < scanBytes; ++k) {
        const uint8_t byte = static_cast<uint8_t>(random());
        out.push_back(byte);
        // Each 0xFF is followed by 0x00, as JPEG byte stuffing needs, so the output runs longer
        // than scanBytes by one byte for each 0xFF drawn.
        if (byte == 0xFF) out.push_back(0x00);
    }
    Append(out, {0xFF, 0xD9});
    return out;
}

std::vector<uint8_t> LargePng(size_t chunks, size_t chunkBytes, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header(13, 0);
    // The width 1600 and height 1200 are stored big-endian, and the remaining header bytes stay
    // zero.
    PutBe32(header, 0, 1600);
    PutBe32(header, 4, 1200);
    header[8] = 8;  // bit depth
    header[9] = 2;  // truecolour
    AppendPngChunk(out, "IHDR", header);
    for (size_t k = 0; k < chunks; ++k) {
        std::vector<uint8_t> data;
        AppendRandom(data, chunkBytes, random);
        AppendPngChunk(out, "IDAT", data);
    }
    // IEND carries no data but still gets its length and CRC.
    AppendPngChunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> LargeGif(size_t subBlocks, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out;
    AppendText(out, "GIF89a");
    Append(out, {0x40, 0x06, 0xB0, 0x04, 0xF7, 0x00, 0x00});  // 1600 x 1200, 256 global colours
    AppendRandom(out, 256 * 3, random);
    Append(out, {0x2C, 0x00, 0x00, 0x00, 0x00, 0x40, 0x06, 0xB0, 0x04, 0x00, 0x08});
    for (size_t k = 0; k < subBlocks; ++k) {
        // Each sub-block holds 255 random bytes after its length byte.
        out.push_back(0xFF);
        AppendRandom(out, 0xFF, random);
    }
    Append(out, {0x00, 0x3B});
    return out;
}

std::vector<uint8_t> LargeMp3(size_t frames, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out;
    // ID3v2.3 with one title frame and padding; the tag size is syncsafe.
    std::vector<uint8_t> frame = {'T', 'I', 'T', '2', 0, 0, 0, 6, 0, 0, 0, 'T', 'o', 'n', 'e', 's'};
    // With tagBytes = 16 + 1000 = 1016, the syncsafe size is 7 bits per byte: 1016 = 7 * 128 +
    // 120, which gives 0, 0, 7, 120.
    const uint32_t tagBytes = static_cast<uint32_t>(frame.size()) + 1000;
    Append(out, {'I', 'D', '3', 0x03, 0x00, 0x00, static_cast<uint8_t>((tagBytes >> 21) & 0x7F),
                 static_cast<uint8_t>((tagBytes >> 14) & 0x7F), static_cast<uint8_t>((tagBytes >> 7) & 0x7F),
                 static_cast<uint8_t>(tagBytes & 0x7F)});
    out.insert(out.end(), frame.begin(), frame.end());
    // These 1000 zero bytes are the padding counted in tagBytes.
    out.resize(out.size() + 1000, 0);
    // 144 * 128000 / 44100 = 417 bytes a frame without padding.
    for (size_t k = 0; k < frames; ++k) {
        Append(out, {0xFF, 0xFB, 0x90, 0x00});
        // Each frame is its 4-byte header plus 413 random bytes, 417 bytes in all.
        AppendRandom(out, 417 - 4, random);
    }
    AppendText(out, "TAG");
    // "TAG" plus 125 zero bytes make the 128-byte ID3v1 trailer.
    out.resize(out.size() + 125, 0);
    return out;
}

std::vector<uint8_t> LargePdf(size_t streamBytes, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out;
    AppendText(out, "%PDF-1.4\n");
    std::vector<size_t> objects;
    const auto object = [&](const std::string& text) {
        // The lambda numbers objects from 1 in order of writing and records each one's byte offset
        // for the xref table.
        objects.push_back(out.size());
        AppendText(out, std::to_string(objects.size()) + " 0 obj\n" + text + "\nendobj\n");
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    // Object 4 is written by hand because its stream bytes are not text, but its offset is
    // recorded in the same way.
    objects.push_back(out.size());
    AppendText(out, "4 0 obj\n<< /Length " + std::to_string(streamBytes) + " >>\nstream\n");
    AppendRandom(out, streamBytes, random);
    AppendText(out, "\nendstream\nendobj\n");
    const size_t xref = out.size();
    // The "0 5" count covers the free entry 0 plus the four objects.
    AppendText(out, "xref\n0 5\n0000000000 65535 f \n");
    for (size_t at : objects) {
        char line[32];
        // Each entry is a 10-digit zero-padded offset, and with " \n" it makes the fixed 20-byte
        // xref line.
        std::snprintf(line, sizeof(line), "%010zu 00000 n \n", at);
        AppendText(out, line);
    }
    // startxref gives the byte offset where the xref table begins.
    AppendText(out, "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    return out;
}

std::vector<uint8_t> LargeDoc(size_t streamBytes)
{
    return CompoundFileBuilder()
        .Add("WordDocument", WordDocumentBytes("Notes", false, 1024, streamBytes))
        .Build()
        .bytes;
}

std::vector<uint8_t> LargePptx(size_t mediaBytes, unsigned seed)
{
    std::mt19937 random(seed);
    std::string media;
    for (size_t k = 0; k < mediaBytes; ++k) media.push_back(static_cast<char>(random()));
    return ZipImageBuilder()
        .Add("[Content_Types].xml", "<Types/>")
        .Add("ppt/presentation.xml", "<p:presentation/>")
        .Add("ppt/media/image1.bin", media, true)
        .Build();
}

std::vector<tagLargeFile> LargeFilesOfEachKind(size_t leastBytes, unsigned seed)
{
    // Bodies scale from leastBytes. With leastBytes = 1000000, the PNG gets 1954 chunks of 512
    // bytes (1000448 data bytes), and the MP3 gets 2399 frames of 417 bytes.
    return {
        {"large.jpg", LargeJpeg(leastBytes, seed)},
        {"large.png", LargePng(leastBytes / 512 + 1, 512, seed + 1)},
        {"large.gif", LargeGif(leastBytes / 256 + 1, seed + 2)},
        {"large.mp3", LargeMp3(leastBytes / 417 + 1, seed + 3)},
        {"large.pdf", LargePdf(leastBytes, seed + 4)},
        {"large.doc", LargeDoc(leastBytes)},
        {"large.pptx", LargePptx(leastBytes, seed + 5)},
    };
}
