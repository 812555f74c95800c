/*
 * Reads an APFS inode value in place from a byte span. From admits only spans that hold the fixed
 * fields, and the accessors read those fields at fixed offsets. Extras walks the extended-field
 * headers first, then their data, which follows the headers with each item padded to 8 bytes.
 */
#include "APFS/CDRApfsInodeView.h"

#include <cstring>

namespace NORV {

namespace {

constexpr size_t kCountOffset = 92;
constexpr size_t kHeadersOffset = 96;
constexpr size_t kHeaderBytes = 4;
constexpr uint8_t kTypeName = 4;
constexpr uint8_t kTypeDataStream = 8;
constexpr uint64_t kDataAlignBytes = 8;

}  // namespace

eApfsInodeCheck CDRApfsInodeView::Check(ByteSpan bytes)
{
    if (bytes.size < kFixedBytes) return eApfsInodeCheck::TooShort;
    return eApfsInodeCheck::Ok;
}

std::optional<CDRApfsInodeView> CDRApfsInodeView::From(ByteSpan bytes)
{
    if (Check(bytes) != eApfsInodeCheck::Ok) return std::nullopt;
    return CDRApfsInodeView(bytes);
}

tagApfsInodeExtras CDRApfsInodeView::Extras() const
{
    tagApfsInodeExtras extras;
    if (m_bytes.size <= kHeadersOffset) return extras;
    // Count and sizes are unsigned: a negative reading would walk backwards.
    const uint64_t count = ReadLe16(m_bytes, kCountOffset);
    // The headers must leave at least one byte of data after them. For example, 3 fields need 12
    // header bytes, so a value of 108 bytes or fewer yields nothing.
    if (count == 0 || count * kHeaderBytes >= m_bytes.size - kHeadersOffset) return extras;
    const uint64_t dataStart = kHeadersOffset + count * kHeaderBytes;
    uint64_t left = m_bytes.size - dataStart;
    for (uint64_t n = 0; n < count; ++n) {
        const size_t header = kHeadersOffset + n * kHeaderBytes;
        const uint8_t type = m_bytes.data[header];
        const uint64_t sizeBytes = ReadLe16(m_bytes, header + 2);
        if (left < sizeBytes) break;
        // Data is placed by how many bytes remain, not by a running offset. With 3 headers in a
        // 140-byte value, left starts at 32, so the first data begins at 108.
        const ByteSpan data = m_bytes.Sub(m_bytes.size - left, sizeBytes);
        if (type == kTypeName) {
            const void* zero = std::memchr(data.data, 0, data.size);
            // A name ends at its first zero byte, or fills the whole data item when there is none.
            const size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data.data) : data.size;
            extras.name = std::string(reinterpret_cast<const char*>(data.data), length);
        } else if (type == kTypeDataStream && data.size >= 8) {
            extras.streamSizeBytes = ReadLe64(data, 0);
        }
        // Sizes round up to the 8-byte grid: 10 becomes 16, and 16 stays 16.
        const uint64_t padded = (sizeBytes + kDataAlignBytes - 1) / kDataAlignBytes * kDataAlignBytes;
        if (padded > left) break;
        left -= padded;
    }
    return extras;
}

}  // namespace NORV
