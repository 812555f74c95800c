/*
 * Identifies RealMedia and RealAudio 2.0 files and measures them. A RealAudio size is the header's
 * length field plus 40 header bytes, known at once. A RealMedia walk takes the file header chunk
 * first; ChunkStep then moves by each chunk's 32-bit size, and a DATA chunk with packets hands the
 * steps to PacketStep until m_packetsLeft reaches zero. A position that continues no known chunk
 * ends the walk through EndOfChunks, which completes only if a PROP chunk and finished data were
 * seen.
 */
#include "FileParser/CDRFileParserRa.h"

#include <cstring>

#include "ByteSpan.h"
#include "FileParser/SizeFieldConfidence.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadBe16;
using ondisk::ReadBe32;

std::atomic<long long> g_DocNode{0};

// The smallest chunk size accepted; smaller sizes end the walk, so each chunk moves it forward.
constexpr size_t kChunkHeaderBytes = 10;
// A DATA chunk's head; its packet count is read at offset 10.
constexpr size_t kDataHeaderBytes = 18;
// The smallest packet length accepted, which also keeps each packet step moving forward.
constexpr size_t kPacketHeaderBytes = 12;
constexpr uint16_t kLastPacketVersion = 1;
// Some writers close the data with eight zero bytes.
constexpr size_t kEndMarkBytes = 8;
constexpr size_t kRealAudioHeaderBytes = 16;
// Added to the header's length field to give the whole file's size.
constexpr unsigned long long kRealAudioHeaderLength = 40;
constexpr uint8_t kRealAudioSignature[] = {'.', 'r', 'a', 0xFD};
// Chunk types walked by size, besides DATA.
constexpr char kChunkTypes[][5] = {"PROP", "MDPR", "CONT", "INDX"};

bool IsRealMedia(const uint8_t* bytes, size_t length)
{
    // The header chunk's own size must cover a chunk head, so the first Take moves at least ten
    // bytes and m_fileSize leaves 0.
    return length >= kChunkHeaderBytes && std::memcmp(bytes, ".RMF", 4) == 0 &&
           ReadBe32(ByteSpan(bytes, length), 4) >= kChunkHeaderBytes;
}

// RealAudio 2.0: version 4 and the ".ra4" signature.
bool IsRealAudio(const uint8_t* bytes, size_t length)
{
    return length >= kRealAudioHeaderBytes && std::memcmp(bytes, kRealAudioSignature, 4) == 0 && bytes[4] == 0 &&
           bytes[5] == 4 && std::memcmp(bytes + 8, ".ra4", 4) == 0;
}

unsigned long long RealAudioLength(const uint8_t* bytes)
{
    // A field of 5000 gives 5040 bytes; the 16 bytes checked by IsRealAudio hold the field.
    return ReadBe32(ByteSpan(bytes, kRealAudioHeaderBytes), 12) + kRealAudioHeaderLength;
}

bool IsChunkType(const uint8_t* type)
{
    for (const char* name : kChunkTypes) {
        if (std::memcmp(type, name, 4) == 0) return true;
    }
    return false;
}

}  // namespace

CDRFileParserRa::CDRFileParserRa(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserRa::~CDRFileParserRa()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

int CDRFileParserRa::CheckFileFormat(unsigned char* data, int len, long long& size, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    // The RealMedia header is certain without looking at `size`.
    if (IsRealMedia(data, static_cast<size_t>(len))) return PARSER_CONFIDENCE_CERTAIN;
    if (!IsRealAudio(data, static_cast<size_t>(len))) return PARSER_CONFIDENCE_NONE;
    return SizeFieldConfidence(size, RealAudioLength(data), PARSER_CONFIDENCE_CERTAIN);
}

int CDRFileParserRa::EndOfChunks() const
{
    // Both a PROP chunk and finished data are needed for COMPLETE; otherwise the walk ends with
    // PARSER_STAT_END.
    return m_propertiesSeen && m_dataSeen ? PARSER_STAT_COMPLETE : PARSER_STAT_END;
}

int CDRFileParserRa::Take(unsigned long long length)
{
    // m_fileSize is also the walk's position: each chunk or packet length is added, and
    // m_nCurLength moves the next read behind it.
    m_fileSize += length;
    m_nCurLength = length;
    return kGoOn;
}

int CDRFileParserRa::Step(const uint8_t* bytes, size_t remaining, int)
{
    // m_fileSize is 0 only before the first step, since the header Take adds ten bytes or more.
    if (m_fileSize == 0) {
        if (IsRealAudio(bytes, remaining)) {
            m_fileSize = RealAudioLength(bytes);
            return PARSER_STAT_COMPLETE;
        }
        if (!IsRealMedia(bytes, remaining)) return PARSER_STAT_END;
        return Take(ReadBe32(ByteSpan(bytes, remaining), 4));
    }
    // Packets of the current DATA chunk come first; once counted down, chunks are read again.
    return m_packetsLeft > 0 ? PacketStep(bytes, remaining) : ChunkStep(bytes, remaining);
}

int CDRFileParserRa::PacketStep(const uint8_t* bytes, size_t remaining)
{
    const ByteSpan packet(bytes, remaining);
    if (!packet.Fits(0, 4)) return PARSER_STAT_END;
    const uint16_t length = ReadBe16(packet, 2);
    // The packet's first word must not exceed kLastPacketVersion; its length at offset 2 counts
    // its 12-byte head, and a smaller one ends the walk.
    if (ReadBe16(packet, 0) > kLastPacketVersion || length < kPacketHeaderBytes) return PARSER_STAT_END;
    // The last packet marks the data finished and lets the next ChunkStep accept an eight-byte
    // zero end mark.
    if (--m_packetsLeft == 0) {
        m_dataSeen = true;
        m_behindPackets = true;
    }
    return Take(length);
}

int CDRFileParserRa::ChunkStep(const uint8_t* bytes, size_t remaining)
{
    const ByteSpan chunk(bytes, remaining);
    // The flag lasts one step: the zero mark counts only right behind the last packet.
    const bool behindPackets = m_behindPackets;
    m_behindPackets = false;
    if (behindPackets && chunk.Fits(0, kEndMarkBytes) && ReadBe32(chunk, 0) == 0 && ReadBe32(chunk, 4) == 0) {
        m_fileSize += kEndMarkBytes;
        return EndOfChunks();
    }
    // Too few bytes for a chunk head, or a size below one, is where this file stops.
    if (!chunk.Fits(0, kChunkHeaderBytes)) return EndOfChunks();
    const uint32_t size = ReadBe32(chunk, 4);
    if (size < kChunkHeaderBytes) return EndOfChunks();
    if (std::memcmp(bytes, "DATA", 4) == 0) {
        if (!chunk.Fits(0, kDataHeaderBytes) || size < kDataHeaderBytes) return EndOfChunks();
        // Packets follow the 18-byte DATA head directly; with a count of 3, the head is taken and
        // three PacketSteps follow. With none, the chunk is taken whole by its size.
        m_packetsLeft = ReadBe32(chunk, 10);
        if (m_packetsLeft > 0) return Take(kDataHeaderBytes);
        m_dataSeen = true;
        return Take(size);
    }
    if (!IsChunkType(bytes)) return EndOfChunks();
    // Only PROP counts toward completion; the other listed types are just passed by size.
    m_propertiesSeen = m_propertiesSeen || std::memcmp(bytes, "PROP", 4) == 0;
    return Take(size);
}

extern "C" IDRFileParser* CreateFileParserRa(void* para) { return CreateContentFileParser<CDRFileParserRa>(para); }

}  // namespace NORV
