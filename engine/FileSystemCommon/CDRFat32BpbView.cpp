/*
 * Views an 80-byte FAT32 parameter block in place. From checks the length and narrows the span to
 * exactly 80 bytes, and each reader then indexes it at a fixed offset.
 */
#include "FileSystemCommon/CDRFat32BpbView.h"

#include <algorithm>
#include <cstring>

namespace NORV {

eFat32BpbCheck CDRFat32BpbView::Check(ByteSpan bytes)
{
    if (!bytes.data || bytes.size < kSize) return eFat32BpbCheck::TooShort;
    return eFat32BpbCheck::Ok;
}

std::optional<CDRFat32BpbView> CDRFat32BpbView::From(ByteSpan bytes)
{
    if (Check(bytes) != eFat32BpbCheck::Ok) return std::nullopt;
    return CDRFat32BpbView(ByteSpan(bytes.data, kSize));
}

bool CDRFat32BpbView::NamesFat32() const
{
    // Only the first five of the eight type bytes are compared, so any padding after "FAT32"
    // passes.
    return std::memcmp(m_bytes.data + kOffFileSystemType, "FAT32", 5) == 0;
}

bool CDRFat32BpbView::ReservedIsZero() const
{
    const uint8_t* reserved = m_bytes.data + kOffReserved;
    return std::all_of(reserved, reserved + kReservedSize, [](uint8_t b) { return b == 0; });
}

std::string CDRFat32BpbView::Label() const
{
    std::string label(reinterpret_cast<const char*>(m_bytes.data + kOffLabel), kLabelSize);
    // Trailing spaces and zero bytes are dropped; the two-character string keeps the zero byte,
    // which a plain literal would cut off. A label made only of these gives an empty string.
    const size_t end = label.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : label.substr(0, end + 1);
}

}  // namespace NORV
