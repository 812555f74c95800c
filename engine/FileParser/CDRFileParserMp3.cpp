/*
 * Walks an MPEG audio file as a run of ID3v2 tags and audio frames, closed by an ID3v1 tag. Step
 * looks at the bytes at the current end: FrameLength reads a 0xFF byte as a frame header,
 * Id3v2Length sizes an "ID3" tag, and "TAG" marks the final 128-byte tag. Take adds each length to
 * m_fileSize and stops the walk once kMaxFileSize is passed.
 */
#include "FileParser/CDRFileParserMp3.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadBe32;

std::atomic<long long> g_Mp3Node{0};

constexpr size_t kId3v2HeaderBytes = 10;
constexpr uint8_t kId3v2FooterFlag = 0x10;
constexpr unsigned long long kId3v1Bytes = 128;
constexpr size_t kFrameHeaderBytes = 4;

enum eVersion { kMpeg25 = 0, kVersionReserved = 1, kMpeg2 = 2, kMpeg1 = 3 };
enum eLayer { kLayerReserved = 0, kLayer3 = 1, kLayer2 = 2, kLayer1 = 3 };
constexpr unsigned kBitrateFree = 0;
constexpr unsigned kBitrateBad = 15;
constexpr unsigned kSampleRateReserved = 3;

// kbit/s by bitrate index 1 to 14.
constexpr unsigned kBitrates[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 Layer I
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 Layer II
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 Layer III
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 and 2.5 Layer I
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 and 2.5 Layers II, III
};
// Hz by sample-rate index 0 to 2, for MPEG-1; halved for MPEG-2, quartered for 2.5.
constexpr unsigned kSampleRates[3] = {44100, 48000, 32000};

constexpr size_t kXingOffsets[] = {13, 21, 36};
constexpr uint8_t kXingBytesFlag = 0x02;

unsigned Bitrate(unsigned version, unsigned layer, unsigned index)
{
    const unsigned table = version == kMpeg1 ? 3 - layer : (layer == kLayer1 ? 3 : 4);
    return kBitrates[table][index - 1] * 1000;
}

// The Xing header of a free-format frame gives the audio stream's bytes.
unsigned long long XingLength(const ByteSpan& frame)
{
    for (size_t at : kXingOffsets) {
        // Needs 16 bytes from the tag: the tag, the flags, the frame count and the byte count. The
        // first offset that holds "Xing" decides.
        if (!frame.Fits(at, 16) || std::memcmp(frame.data + at, "Xing", 4) != 0) continue;
        // The flags are big-endian, so the bytes flag sits in their last byte. Without that flag
        // the length is unknown and 0 is returned.
        if (!(frame.data[at + 7] & kXingBytesFlag)) return 0;
        return ReadBe32(frame, at + 12);
    }
    return 0;
}

bool IsId3v2(const uint8_t* bytes, size_t remaining)
{
    return remaining >= kId3v2HeaderBytes && std::memcmp(bytes, "ID3", 3) == 0;
}

unsigned long long Id3v2Length(const uint8_t* bytes)
{
    // A synchsafe size made of 7 bits from each of bytes 6 to 9. For example, 00 00 02 01 gives
    // 257, so the tag spans 267 bytes.
    const unsigned long long size = (static_cast<unsigned long long>(bytes[6] & 0x7F) << 21) |
                                    ((bytes[7] & 0x7F) << 14) | ((bytes[8] & 0x7F) << 7) | (bytes[9] & 0x7F);
    // Only version 2.4 tags with the footer flag carry a 10-byte footer after the tag body.
    const unsigned long long footer = (bytes[3] == 4 && (bytes[5] & kId3v2FooterFlag)) ? kId3v2HeaderBytes : 0;
    return kId3v2HeaderBytes + size + footer;
}

}  // namespace

CDRFileParserMp3::CDRFileParserMp3(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_Mp3Node;
}

CDRFileParserMp3::~CDRFileParserMp3()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_Mp3Node;
}

int CDRFileParserMp3::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    return std::memcmp(data, "ID3", 3) == 0 && data[3] >= 2 && data[3] <= 4 ? PARSER_CONFIDENCE_CERTAIN
                                                                            : PARSER_CONFIDENCE_NONE;
}

unsigned long long CDRFileParserMp3::FrameLength(const uint8_t* bytes, size_t remaining)
{
    const ByteSpan frame(bytes, remaining);
    // The first 11 bits must all be set.
    if (!frame.Fits(0, kFrameHeaderBytes) || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return 0;
    const unsigned version = (bytes[1] >> 3) & 3;
    const unsigned layer = (bytes[1] >> 1) & 3;
    const unsigned bitrateIndex = bytes[2] >> 4;
    const unsigned rateIndex = (bytes[2] >> 2) & 3;
    const unsigned padding = (bytes[2] >> 1) & 1;
    if (layer == kLayerReserved || rateIndex == kSampleRateReserved) return 0;
    if (bitrateIndex == kBitrateFree) return XingLength(frame);
    if (bitrateIndex == kBitrateBad || version == kVersionReserved) return 0;
    // For example, rate index 0 is 44100 Hz for MPEG-1, 22050 for MPEG-2 and 11025 for MPEG-2.5.
    const unsigned rate = kSampleRates[rateIndex] >> (version == kMpeg1 ? 0 : version == kMpeg2 ? 1 : 2);
    const unsigned long long bitrate = Bitrate(version, layer, bitrateIndex);
    if (layer == kLayer1) return (12 * bitrate / rate + padding) * 4;
    const unsigned long long factor = layer == kLayer3 && version != kMpeg1 ? 72 : 144;
    // For MPEG-1 Layer III at 128000 bit/s and 44100 Hz, 144 * 128000 / 44100 = 417, or 418 with
    // padding.
    return factor * bitrate / rate + padding;
}

int CDRFileParserMp3::Take(unsigned long long length)
{
    m_fileSize += length;
    m_nCurLength = length;
    return m_fileSize > kMaxFileSize ? PARSER_STAT_END : kGoOn;
}

int CDRFileParserMp3::Step(const uint8_t* bytes, size_t remaining, int)
{
    if (remaining >= 1 && bytes[0] == 0xFF) {
        const unsigned long long length = FrameLength(bytes, remaining);
        if (length == 0) return EndOfFrames();
        m_framesSeen = true;
        return Take(length);
    }
    // IsId3v2 guarantees the 10 header bytes that Id3v2Length reads.
    if (IsId3v2(bytes, remaining)) return Take(Id3v2Length(bytes));
    if (remaining >= 3 && std::memcmp(bytes, "TAG", 3) == 0) {
        // The ID3v1 tag is a fixed 128 bytes and closes the file even when no frames were seen.
        m_fileSize += kId3v1Bytes;
        return PARSER_STAT_COMPLETE;
    }
    return EndOfFrames();
}

extern "C" IDRFileParser* CreateFileParserMp3(void* para) { return CreateContentFileParser<CDRFileParserMp3>(para); }

}  // namespace NORV
