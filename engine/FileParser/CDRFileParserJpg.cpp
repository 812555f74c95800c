#include "FileParser/CDRFileParserJpg.h"

#include <cstring>

#include "ByteSpan.h"
#include "FileParser/CDRJpegFrameView.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadBe16;

std::atomic<long long> g_jpgNode{0};

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kFirstMarkerCode = 0xC0;
constexpr uint8_t kLastFrameCode = 0xCF;
// Codes in the frame range that are no frames: huffman tables, reserved,
// arithmetic conditioning.
constexpr uint8_t kHuffmanTables = 0xC4;
constexpr uint8_t kReservedJpg = 0xC8;
constexpr uint8_t kArithmeticConditioning = 0xCC;
// So many zero bytes in a row inside scan data are empty space behind a
// file whose end-of-image marker is lost.
constexpr size_t kZeroRunEnd = 40961;

// Index of the first run of `run` zero bytes in [from, to), or `to`.
size_t FindZeroRun(const uint8_t* bytes, size_t from, size_t to, size_t run)
{
    size_t start = from;
    while (to - start >= run) {
        // Checked from the run's far end: a non-zero byte moves the start past it.
        size_t i = start + run;
        while (i > start && bytes[i - 1] == 0) --i;
        if (i == start) return start;
        start = i;
    }
    return to;
}

unsigned long long RoundUp(unsigned long long value, unsigned long long multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

CDRFileParserJpg::CDRFileParserJpg(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_jpgNode;
}

CDRFileParserJpg::~CDRFileParserJpg()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_jpgNode;
}

int CDRFileParserJpg::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    if (data[0] != kMarker || data[1] != kStartOfImage || data[2] != kMarker) return PARSER_CONFIDENCE_NONE;
    if (std::memcmp(data + 6, "JFIF", 4) == 0) return PARSER_CONFIDENCE_CERTAIN;
    return data[3] == 0xE0 ? 3 : 2;
}

int CDRFileParserJpg::Take(unsigned long long length)
{
    m_fileSize += length;
    m_nCurLength = length;
    return m_fileSize >= kMaxFileSize ? PARSER_STAT_END : kGoOn;
}

int CDRFileParserJpg::Step(const uint8_t* bytes, size_t remaining, int bytesPerSector)
{
    // Every step reads the two bytes of a marker; fewer are left only at the disk's end.
    if (remaining < 2) return PARSER_STAT_END;
    const bool firstSector = InFirstSector(bytesPerSector);
    // A new image outside the first sector: this one ends where it begins.
    if (!firstSector && bytes[0] == kMarker && bytes[1] == kStartOfImage) return PARSER_STAT_COMPLETE;
    if (firstSector && !m_soiSeen) {
        if (bytes[0] != kMarker || bytes[1] != kStartOfImage) return PARSER_STAT_END;
        m_soiSeen = true;
        return Take(2);
    }
    if (bytes[0] == kMarker && bytes[1] == kEndOfImage) {
        m_fileSize += 2;
        return PARSER_STAT_COMPLETE;
    }
    if (bytes[0] == kMarker && !m_inScan && bytes[1] >= kFirstMarkerCode) return MarkerStep(bytes, remaining);
    return ScanStep(bytes, remaining);
}

int CDRFileParserJpg::MarkerStep(const uint8_t* bytes, size_t remaining)
{
    const uint8_t code = bytes[1];
    if (code == kMarker) {
        // Fill bytes: all but the last 0xFF of the run, which leads the marker.
        size_t fill = 1;
        while (fill + 1 < remaining && bytes[fill + 1] == kMarker) ++fill;
        return Take(fill);
    }
    if (code == kStartOfImage) {
        m_soiSeen = true;
        return Take(2);
    }
    if (remaining < 4) return PARSER_STAT_END;
    const bool frame =
        code <= kLastFrameCode && code != kHuffmanTables && code != kReservedJpg && code != kArithmeticConditioning;
    if (frame) return FrameStep(bytes, remaining);
    if (code == kStartOfScan) m_inScan = true;
    return Take(ReadBe16(ByteSpan(bytes, remaining), 2) + 2ull);
}

int CDRFileParserJpg::FrameStep(const uint8_t* bytes, size_t remaining)
{
    const ByteSpan span(bytes, remaining);
    const std::optional<CDRJpegFrameView> frame = CDRJpegFrameView::From(span);
    if (!frame) {
        if (remaining >= 4) m_fileSize += ReadBe16(span, 2) + 2ull;
        return PARSER_STAT_END;
    }
    const unsigned long long width = frame->Width();
    const unsigned long long height = frame->Height();
    bool known = true;
    for (uint8_t i = 0; i < frame->Components(); ++i) {
        known = known && frame->ComponentId(i) >= 1 && frame->ComponentId(i) <= 3;
    }
    const unsigned h1 = frame->Horizontal(0), v1 = frame->Vertical(0);
    // Only the common subsampled colour layout (chroma at one sample per
    // block) gives an estimate; a height of 0 is given later by a DNL marker.
    if (known && frame->Components() == 3 && width != 0 && height != 0 && h1 != 0 && v1 != 0 &&
        frame->Horizontal(1) == 1 && frame->Vertical(1) == 1 && frame->Horizontal(2) == 1 && frame->Vertical(2) == 1) {
        m_scanBudget = RoundUp(width, 8ull * h1) * RoundUp(height, 8ull * v1) * 4 + 2;
    }
    return Take(frame->SegmentBytes());
}

int CDRFileParserJpg::ScanStep(const uint8_t* bytes, size_t remaining)
{
    const size_t limit = m_scanBudget != 0 && m_scanBudget < remaining ? static_cast<size_t>(m_scanBudget) : remaining;
    if (limit < 2) return Take(1);
    const void* found = std::memchr(bytes + 1, kMarker, limit - 1);
    const size_t next = found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes) : limit;
    // The scan data ends where the empty space begins, not where this step began.
    const size_t zeros = next - 1 >= kZeroRunEnd ? FindZeroRun(bytes, 1, next, kZeroRunEnd) : next;
    if (zeros < next) {
        m_fileSize += zeros;
        return PARSER_STAT_COMPLETE;
    }
    const bool budgeted = m_scanBudget != 0;
    if (budgeted) m_scanBudget -= std::min<unsigned long long>(m_scanBudget, next);
    if (!found && budgeted && m_scanBudget <= 1) {
        m_fileSize += limit + m_scanBudget;
        return PARSER_STAT_COMPLETE;
    }
    return Take(next);
}

extern "C" IDRFileParser* CreateFileParserJpg(void* para) { return CreateContentFileParser<CDRFileParserJpg>(para); }

}  // namespace NORV
