// The directory at the start of a Windows icon file (ICONDIR and its
// ICONDIRENTRY records); all fields little-endian.
//
//   offset size value
//   0      2    reserved, 0
//   2      2    type, 1 for icons
//   4      2    image count n, at least 1
//   6      16n  entries: width, height, colours, reserved (0; 0xFF from
//                some writers, then in every entry), planes (0 or 1), bit
//                count (0, 1, 4, 8, 16, 24 or 32), image size, image
//                offset from the file's start
//
// The images follow the directory: each lies past it and inside the span
// that the directory and all the images fill together.
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace NORV {

enum class eIconDirectoryCheck { Ok, TooShort, BadReserved, NotAnIcon, NoImages, CutShort, BadEntry, BadImage };

class CDRIconDirectoryView {
public:
    static constexpr size_t kHeaderBytes = 6;
    static constexpr size_t kEntryBytes = 16;
    // The largest icon image, 256 x 256 pixels, takes about 256 KiB as a
    // bitmap or an incompressible PNG; an image of more than a few MiB is
    // no icon a tool writes.
    static constexpr uint32_t kMaxImageBytes = 4u << 20;

    static eIconDirectoryCheck Check(ondisk::ByteSpan bytes);
    static std::optional<CDRIconDirectoryView> From(ondisk::ByteSpan bytes);

    uint16_t Count() const { return ondisk::ReadLe16(m_bytes, 4); }
    unsigned long long DirectoryBytes() const { return DirectoryBytes(m_bytes); }
    uint32_t ImageBytes(uint16_t index) const { return ondisk::ReadLe32(m_bytes, Entry(index) + 8); }
    uint32_t ImageOffset(uint16_t index) const { return ondisk::ReadLe32(m_bytes, Entry(index) + 12); }
    // One past the last byte of the images.
    unsigned long long FileBytes() const;

private:
    explicit CDRIconDirectoryView(ondisk::ByteSpan bytes) : m_bytes(bytes) {}
    static size_t Entry(uint16_t index) { return kHeaderBytes + static_cast<size_t>(index) * kEntryBytes; }
    static unsigned long long DirectoryBytes(ondisk::ByteSpan bytes)
    {
        return kHeaderBytes + ondisk::ReadLe16(bytes, 4) * static_cast<unsigned long long>(kEntryBytes);
    }
    static eIconDirectoryCheck CheckEntries(ondisk::ByteSpan bytes);
    static eIconDirectoryCheck CheckImages(ondisk::ByteSpan bytes);
    ondisk::ByteSpan m_bytes;
};

}  // namespace NORV
