/*
 * Walks a RAR archive that opens with the seven kMarker bytes. Each Step reads one block head
 * (type at 2, flags at 3, header size at 5), adds the block's length to m_fileSize and moves on by
 * it through m_nCurLength. An end-of-archive block completes the file with that block included. An
 * unknown type, a too-short head or a short read completes it just before the block.
 */
#include "FileParser/CDRFileParserRar.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe16;
using ondisk::ReadLe32;

std::atomic<long long> g_RarNode{0};

constexpr uint8_t kMarker[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr size_t kBlockHeadBytes = 7;
constexpr uint8_t kMarkerBlock = 0x72;
constexpr uint8_t kArchiveHeader = 0x73;
constexpr uint8_t kFileHeader = 0x74;
constexpr uint8_t kOldSubblock = 0x77;
// Comments and recovery records of the later 4.x writers.
constexpr uint8_t kSubblock = 0x7A;
constexpr uint8_t kEndOfArchive = 0x7B;
constexpr uint16_t kAddedSize = 0x8000;
constexpr uint16_t kLargeFile = 0x0100;

bool IsMarker(const uint8_t* bytes, size_t remaining)
{
    return remaining >= sizeof(kMarker) && std::memcmp(bytes, kMarker, sizeof(kMarker)) == 0;
}

}  // namespace

CDRFileParserRar::CDRFileParserRar(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_RarNode;
}

CDRFileParserRar::~CDRFileParserRar()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_RarNode;
}

int CDRFileParserRar::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    return IsMarker(data, static_cast<size_t>(len)) ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserRar::Step(const uint8_t* bytes, size_t remaining, int)
{
    const ByteSpan block(bytes, remaining);
    // Only the first step demands the marker; later steps read block heads.
    if (m_fileSize == 0 && !IsMarker(bytes, remaining)) return PARSER_STAT_END;
    // Fewer than seven bytes are left, so the archive is taken to end here.
    if (!block.Fits(0, kBlockHeadBytes)) return PARSER_STAT_COMPLETE;
    const uint8_t type = bytes[2];
    const uint16_t flags = ReadLe16(block, 3);
    const uint16_t headerBytes = ReadLe16(block, 5);
    if (type == kMarkerBlock) {
        // A marker block is taken as exactly the seven kMarker bytes, whatever its header size
        // says.
        if (!IsMarker(bytes, remaining)) return PARSER_STAT_COMPLETE;
        m_fileSize += sizeof(kMarker);
        m_nCurLength = sizeof(kMarker);
        return kGoOn;
    }
    const bool known = (type >= kArchiveHeader && type <= kOldSubblock) || type == kSubblock || type == kEndOfArchive;
    // A header size under seven bytes could stall the walk, so it ends the archive just like an
    // unknown type.
    if (!known || headerBytes < kBlockHeadBytes) return PARSER_STAT_COMPLETE;
    unsigned long long length = headerBytes;
    // With kAddedSize set, a 32-bit data size at 7 follows the head, and the data is passed with
    // it: header 32 plus data 1000 gives 1032 bytes.
    if (flags & kAddedSize) {
        if (headerBytes < kBlockHeadBytes + 4 || !block.Fits(7, 4)) return PARSER_STAT_COMPLETE;
        length += ReadLe32(block, 7);
    }
    // A large file header keeps the data size's high 32 bits at 32, so a high word of 1 adds
    // 4,294,967,296 bytes.
    if (type == kFileHeader && (flags & kLargeFile)) {
        if (headerBytes < 36 || !block.Fits(32, 4)) return PARSER_STAT_COMPLETE;
        length += static_cast<unsigned long long>(ReadLe32(block, 32)) << 32;
    }
    m_fileSize += length;
    // The end block is counted in, and nothing after it is read.
    if (type == kEndOfArchive) return PARSER_STAT_COMPLETE;
    m_nCurLength = length;
    return kGoOn;
}

extern "C" IDRFileParser* CreateFileParserRar(void* para) { return CreateContentFileParser<CDRFileParserRar>(para); }

}  // namespace NORV
