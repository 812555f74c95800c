// The directory at the start of a Windows icon file (ICONDIR and its
// ICONDIRENTRY records); all fields little-endian.
//
//   offset size value
//   0      2    reserved, 0
//   2      2    type, 1 for icons
//   4      2    image count n, at least 1
//   6      16n  entries: width, height, colours, reserved (0; 0xFF from
//                some writers), planes (0 or 1), bit count, image size,
//                image offset from the file's start
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace NORV {

enum class eIconDirectoryCheck { Ok, TooShort, BadReserved, NotAnIcon, NoImages, CutShort, BadFirstEntry };

class CDRIconDirectoryView {
public:
    static constexpr size_t kHeaderBytes = 6;
    static constexpr size_t kEntryBytes = 16;

    static eIconDirectoryCheck Check(ondisk::ByteSpan bytes);
    static std::optional<CDRIconDirectoryView> From(ondisk::ByteSpan bytes);

    uint16_t Count() const { return ondisk::ReadLe16(m_bytes, 4); }
    unsigned long long DirectoryBytes() const
    {
        return kHeaderBytes + Count() * static_cast<unsigned long long>(kEntryBytes);
    }
    uint32_t ImageBytes(uint16_t index) const { return ondisk::ReadLe32(m_bytes, Entry(index) + 8); }
    uint32_t ImageOffset(uint16_t index) const { return ondisk::ReadLe32(m_bytes, Entry(index) + 12); }

private:
    explicit CDRIconDirectoryView(ondisk::ByteSpan bytes) : m_bytes(bytes) {}
    static size_t Entry(uint16_t index) { return kHeaderBytes + static_cast<size_t>(index) * kEntryBytes; }
    ondisk::ByteSpan m_bytes;
};

}  // namespace NORV
