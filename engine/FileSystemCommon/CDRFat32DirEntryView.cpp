/*
 * Views a 32-byte directory entry in place. From accepts a span of at least 32 bytes and narrows
 * it to exactly 32, and each reader then indexes it at a fixed offset.
 */
#include "FileSystemCommon/CDRFat32DirEntryView.h"

#include <cstring>

namespace NORV {

namespace {

// Where the 13 units of a long-name entry lie, in name order.
constexpr size_t kLongNameUnitOffsets[CDRFat32DirEntryView::kUnitsPerLongEntry] = {
    1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30,
};

}  // namespace

eFat32DirEntryCheck CDRFat32DirEntryView::Check(ByteSpan bytes)
{
    if (!bytes.data || bytes.size < kSize) return eFat32DirEntryCheck::TooShort;
    return eFat32DirEntryCheck::Ok;
}

std::optional<CDRFat32DirEntryView> CDRFat32DirEntryView::From(ByteSpan bytes)
{
    if (Check(bytes) != eFat32DirEntryCheck::Ok) return std::nullopt;
    return CDRFat32DirEntryView(ByteSpan(bytes.data, kSize));
}

void CDRFat32DirEntryView::LongNameUnits(uint16_t (&units)[kUnitsPerLongEntry]) const
{
    // Each unit is a little-endian 16-bit value; the offsets skip the sequence byte, bytes 11 to
    // 13 and the cluster word at 26.
    for (int k = 0; k < kUnitsPerLongEntry; ++k) units[k] = ReadLe16(m_bytes, kLongNameUnitOffsets[k]);
}

// Only 8 bytes are compared, so the terminating zero is ignored and callers pad names with spaces
// to eight.
bool CDRFat32DirEntryView::NameIs(const char (&name)[9]) const { return std::memcmp(m_bytes.data, name, 8) == 0; }

}  // namespace NORV
