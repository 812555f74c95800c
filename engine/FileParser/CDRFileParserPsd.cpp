/*
 * Walks a PSD or PSB file section by section. Each Step reads the length at the head of the
 * section that m_section names; Take adds it to m_filePos, sets m_nCurLength so the next read
 * starts behind it, and names the next section. The header fixes PSB mode and the image size. The
 * image data header then either yields the end at once for raw data, or starts summing run-length
 * row counts over as many steps as they need. EndAfter sets m_fileSize and completes; a short
 * read, an unknown compression or a position past m_nMaxFileSize returns PARSER_STAT_END.
 */
#include "FileParser/CDRFileParserPsd.h"

#include <algorithm>
#include <cstring>

#include "ByteSpan.h"
#include "FileParser/CDRPsdHeaderView.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadBe16;
using ondisk::ReadBe32;
using ondisk::ReadBe64;

constexpr size_t kSectionLengthBytes = 4;
constexpr size_t kCompressionBytes = 2;
constexpr uint16_t kRaw = 0;
constexpr uint16_t kRunLength = 1;

}  // namespace

CDRFileParserPsd::CDRFileParserPsd(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    // This format's 128 GiB cap replaces the base value; Take, EndAfter and CapReached all test
    // against it.
    m_nMaxFileSize = kMaxFileSize;
    m_staticMemorySize.fetch_add(sizeof(*this));
}

CDRFileParserPsd::~CDRFileParserPsd() { m_staticMemorySize.fetch_sub(sizeof(*this)); }

int CDRFileParserPsd::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    return std::memcmp(data, "8BPS", 4) == 0 && data[4] == 0 ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

unsigned long long CDRFileParserPsd::GetReadUnit(int bytesPerSector) const
{
    // Sections are read a header at a time: one sector is enough.
    return SectorReadUnit(bytesPerSector);
}

int CDRFileParserPsd::Take(unsigned long long length, eSection next)
{
    // The test is written as length against the room left, not pos + length against the cap, so a
    // huge length read from the file cannot wrap; m_filePos thus always stays below
    // m_nMaxFileSize.
    if (length >= m_nMaxFileSize - m_filePos) return PARSER_STAT_END;
    m_filePos += length;
    m_nCurLength = length;
    m_section = next;
    return kGoOn;
}

int CDRFileParserPsd::EndAfter(unsigned long long dataBytes)
{
    // The same wrap-free test as Take: the file's end must lie below the cap.
    if (dataBytes >= m_nMaxFileSize - m_filePos) return PARSER_STAT_END;
    m_fileSize = m_filePos + dataBytes;
    return PARSER_STAT_COMPLETE;
}

int CDRFileParserPsd::Step(const uint8_t* bytes, size_t remaining, int)
{
    const ByteSpan span(bytes, remaining);
    switch (m_section) {
    case kHeader: return HeaderStep(bytes, remaining);
    case kResources:
        if (!span.Fits(0, 8)) return PARSER_STAT_END;
        // A section that does not begin with a resource block is read as the next section's length.
        if (ReadBe32(span, 0) == 0 || std::memcmp(bytes + 4, "8BIM", 4) == 0) {
            // A zero length is an empty resources section; otherwise "8BIM" at offset 4 is the
            // first block's signature. The 4-byte length field is taken along with the section.
            return Take(kSectionLengthBytes + ReadBe32(span, 0), kLayers);
        }
        // The same bytes are read again as the layer section without taking any; the 0 passed for
        // bytesPerSector is ignored by Step.
        m_section = kLayers;
        return Step(bytes, remaining, 0);
    case kLayers:
        // PSB keeps the layer section's length in 8 bytes, PSD in 4, and the field itself is taken
        // too: a PSD field of 1000 takes 1004 bytes.
        if (m_isPsb) return span.Fits(0, 8) ? Take(8 + ReadBe64(span, 0), kDataHeader) : PARSER_STAT_END;
        return span.Fits(0, 4) ? Take(kSectionLengthBytes + ReadBe32(span, 0), kDataHeader) : PARSER_STAT_END;
    case kDataHeader: return DataHeaderStep(bytes, remaining);
    case kRowCounts: return RowCountsStep(bytes, remaining);
    }
    return PARSER_STAT_END;
}

int CDRFileParserPsd::HeaderStep(const uint8_t* bytes, size_t remaining)
{
    // From yields nothing for bytes that are no usable header; the fields kept here size the image
    // data later.
    const std::optional<CDRPsdHeaderView> header = CDRPsdHeaderView::From(ByteSpan(bytes, remaining));
    if (!header) return PARSER_STAT_END;
    m_isPsb = header->IsLargeDocument();
    m_channels = header->Channels();
    m_height = header->Height();
    m_width = header->Width();
    m_depth = header->Depth();
    // Takes the fixed header plus ColourModeBytes bytes of colour mode data.
    return Take(CDRPsdHeaderView::kBytes + static_cast<unsigned long long>(header->ColourModeBytes()), kResources);
}

int CDRFileParserPsd::DataHeaderStep(const uint8_t* bytes, size_t remaining)
{
    if (remaining < kCompressionBytes) return PARSER_STAT_END;
    const uint16_t compression = ReadBe16(ByteSpan(bytes, remaining), 0);
    // The header view bounds the factors: 56 x 300,000 x 300,000 x 4 bytes stays far below 2^64.
    const unsigned long long rows = m_channels * m_height;
    if (compression == kRaw) {
        // Rows are packed to whole bytes: width 10 at depth 1 gives (10+7)/8 = 2 bytes a row, so 3
        // channels of 100 rows end 2 + 600 bytes on.
        const unsigned long long rowBytes = (m_width * m_depth + 7) / 8;
        return EndAfter(kCompressionBytes + rows * rowBytes);
    }
    // Other compression kinds state no length, so the walk stops without a size.
    if (compression != kRunLength) return PARSER_STAT_END;
    // Run-length data opens with one byte count per row of every channel; the counts are summed
    // over as many steps as the reads need.
    m_rowsLeft = rows;
    m_rowDataBytes = 0;
    return Take(kCompressionBytes, kRowCounts);
}

int CDRFileParserPsd::RowCountsStep(const uint8_t* bytes, size_t remaining)
{
    const size_t countBytes = m_isPsb ? 4 : 2;
    const ByteSpan counts(bytes, remaining);
    // Only whole counts in this read are used, and no more than the rows still owed; a PSD count
    // is 2 bytes, a PSB count 4.
    const unsigned long long take = std::min<unsigned long long>(m_rowsLeft, remaining / countBytes);
    for (unsigned long long i = 0; i < take; ++i) {
        m_rowDataBytes += m_isPsb ? ReadBe32(counts, i * 4) : ReadBe16(counts, i * 2);
    }
    m_rowsLeft -= take;
    // The file ends behind this read's counts and all compressed rows; earlier counts are already
    // in m_filePos. For 300 two-byte counts summing to 50,000 in one read, it ends 50,600 bytes
    // past m_filePos.
    if (m_rowsLeft == 0) return EndAfter(take * countBytes + m_rowDataBytes);
    // Not even one whole count fits, so the walk cannot move on.
    if (take == 0) return PARSER_STAT_END;
    return Take(take * countBytes, kRowCounts);
}

extern "C" IDRFileParser* CreateFileParserPsd(void* para) { return CreateContentFileParser<CDRFileParserPsd>(para); }

}  // namespace NORV
