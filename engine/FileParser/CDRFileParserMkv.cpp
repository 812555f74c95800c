/*
 * Recognises EBML documents by their header element and measures them for CDRContentFileParser,
 * which calls Step repeatedly with the bytes at the current end. Step moves m_level from the
 * header to the segment and, for a segment of unknown size, on through its children and clusters.
 * ReadElement decodes each element header through GetEbmlSize, and Take adds each consumed length
 * to m_fileSize. EndOfElements counts a stop as a complete file only once both a tracks element
 * and a cluster have been walked.
 */
#include "FileParser/CDRFileParserMkv.h"

#include <cstring>

#include "FileParser/SizeFieldConfidence.h"

namespace NORV {

namespace {

// Counts live parser instances: the constructor raises it and the destructor lowers it.
std::atomic<long long> g_DocNode{0};

// GetEbmlSize reports this length when there is no valid integer. It is one more than the longest
// 8-byte form, so both length checks in ReadElement reject it.
constexpr unsigned char kNoLength = 9;
constexpr unsigned long long kMaxHeaderData = 512;
constexpr uint32_t kEbmlId = 0x1A45DFA3;
constexpr uint32_t kSegmentId = 0x18538067;
constexpr uint32_t kClusterId = 0x1F43B675;
constexpr uint32_t kTracksId = 0x1654AE6B;
// Elements a segment holds directly, and those a cluster holds.
constexpr uint32_t kSegmentChildren[] = {0x114D9B74, 0x1549A966, kTracksId,  kClusterId, 0x1C53BB6B,
                                         0x1043A770, 0x1254C367, 0x1941A469, 0xEC,       0xBF};
constexpr uint32_t kClusterChildren[] = {0xE7, 0xA3, 0xA0, 0xA7, 0xAB, 0x5854, 0xAF, 0xEC, 0xBF};

struct tagElement {
    uint32_t id = 0;
    size_t headerBytes = 0;
    unsigned long long dataBytes = 0;
    bool unknownSize = false;
};

// The element header at bytes: an ID of 1 to 4 bytes, then its data size.
bool ReadElement(const uint8_t* bytes, size_t remaining, tagElement& element)
{
    unsigned char idLength = 0;
    GetEbmlSize(bytes, remaining, idLength);
    if (idLength > 4) return false;
    element.id = 0;
    // The ID keeps its length-marker bits, so it is compared with the constants exactly as
    // written. For example, the bytes 1A 45 DF A3 give 0x1A45DFA3.
    for (unsigned char i = 0; i < idLength; ++i) element.id = (element.id << 8) | bytes[i];
    unsigned char sizeLength = 0;
    element.dataBytes = GetEbmlSize(bytes + idLength, remaining - idLength, sizeLength);
    if (sizeLength > 8) return false;
    element.headerBytes = idLength + sizeLength;
    // All value bits set: the size is unknown.
    element.unknownSize = element.dataBytes == (1ull << (7 * sizeLength)) - 1;
    return true;
}

bool IsOneOf(uint32_t id, const uint32_t* ids, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (ids[i] == id) return true;
    }
    return false;
}

// The length of the EBML header element; 0 when the bytes hold none.
unsigned long long HeaderLength(const uint8_t* bytes, size_t remaining)
{
    tagElement header;
    // Fewer than 5 bytes cannot hold the 4-byte EBML ID and a size. A wrong ID or an unreadable
    // header yields 0.
    if (remaining < 5 || !ReadElement(bytes, remaining, header) || header.id != kEbmlId) return 0;
    if (header.dataBytes < 1 || header.dataBytes > kMaxHeaderData) return 0;
    return header.headerBytes + header.dataBytes;
}

}  // namespace

unsigned long long GetEbmlSize(const unsigned char* p, size_t available, unsigned char& length)
{
    length = kNoLength;
    if (!p || available == 0 || p[0] == 0) return 0;
    unsigned char bytes = 1;
    while (!(p[0] & (0x80 >> (bytes - 1)))) ++bytes;
    if (bytes > available) return 0;
    // Masks off the marker bit. For example, 40 05 has length 2 and value (0x40 & 0x3F) << 8 | 5 =
    // 5, and 82 gives 2.
    unsigned long long value = p[0] & (0xFF >> bytes);
    for (unsigned char i = 1; i < bytes; ++i) value = (value << 8) | p[i];
    length = bytes;
    return value;
}

CDRFileParserMkv::CDRFileParserMkv(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserMkv::~CDRFileParserMkv()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

int CDRFileParserMkv::CheckFileFormat(unsigned char* data, int len, long long& size, long long)
{
    // Needs at least 512 bytes; the format then rests only on a valid EBML header at the start.
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    const unsigned long long header = HeaderLength(data, static_cast<size_t>(len));
    return header ? SizeFieldConfidence(size, header, PARSER_CONFIDENCE_CERTAIN) : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserMkv::Take(unsigned long long length)
{
    unsigned long long grown = 0;
    // A sum that would wrap ends the walk instead of shrinking m_fileSize.
    if (__builtin_add_overflow(m_fileSize, length, &grown)) return PARSER_STAT_END;
    m_fileSize = grown;
    m_nCurLength = length;
    return kGoOn;
}

int CDRFileParserMkv::EndOfElements() const
{
    return m_tracksSeen && m_clusterSeen ? PARSER_STAT_COMPLETE : PARSER_STAT_END;
}

int CDRFileParserMkv::Step(const uint8_t* bytes, size_t remaining, int)
{
    if (m_level == kInHeader) {
        const unsigned long long header = HeaderLength(bytes, remaining);
        if (!header) return PARSER_STAT_END;
        m_level = kAtSegment;
        return Take(header);
    }
    return m_level == kAtSegment ? SegmentStep(bytes, remaining) : ElementStep(bytes, remaining);
}

int CDRFileParserMkv::SegmentStep(const uint8_t* bytes, size_t remaining)
{
    tagElement segment;
    if (!ReadElement(bytes, remaining, segment) || segment.id != kSegmentId) return PARSER_STAT_END;
    if (segment.unknownSize) {
        m_level = kInSegment;
        return Take(segment.headerBytes);
    }
    // A sized segment is passed whole, which finishes the file. Only an overflowing sum turns this
    // into the end status.
    const int taken = Take(segment.headerBytes + segment.dataBytes);
    return taken == kGoOn ? PARSER_STAT_COMPLETE : taken;
}

int CDRFileParserMkv::ElementStep(const uint8_t* bytes, size_t remaining)
{
    tagElement element;
    // Bytes that do not parse as an element end the walk. Whether it ends complete depends on what
    // was seen.
    if (!ReadElement(bytes, remaining, element)) return EndOfElements();
    const bool segmentChild =
        IsOneOf(element.id, kSegmentChildren, sizeof(kSegmentChildren) / sizeof(kSegmentChildren[0]));
    const bool clusterChild = m_level == kInCluster && IsOneOf(element.id, kClusterChildren,
                                                               sizeof(kClusterChildren) / sizeof(kClusterChildren[0]));
    // Cluster children are accepted only while inside an unknown-size cluster, and a segment child
    // sets the level back to the segment.
    if (!segmentChild && !clusterChild) return EndOfElements();
    if (segmentChild) m_level = kInSegment;
    m_tracksSeen = m_tracksSeen || element.id == kTracksId;
    if (element.id == kClusterId) {
        m_clusterSeen = true;
        if (element.unknownSize) {
            m_level = kInCluster;
            return Take(element.headerBytes);
        }
    }
    // Any other element of unknown size cannot be passed, so the walk stops here.
    if (element.unknownSize) return EndOfElements();
    return Take(element.headerBytes + element.dataBytes);
}

extern "C" IDRFileParser* CreateFileParserMkv(void* para) { return CreateContentFileParser<CDRFileParserMkv>(para); }

}  // namespace NORV
