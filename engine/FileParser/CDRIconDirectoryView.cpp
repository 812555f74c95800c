/*
 * Validates an icon directory in three stages and stops at the first that fails: the fixed header,
 * then the entries, then the image sizes and offsets. From builds a view only after Check passes,
 * so the accessors read entries that are known to lie inside the span. FileBytes then takes the
 * furthest image end as the file's length.
 */
#include "FileParser/CDRIconDirectoryView.h"

#include <algorithm>

namespace NORV {

namespace {

constexpr uint16_t kIconType = 1;
constexpr uint8_t kOtherReserved = 0xFF;

bool IsBitCount(uint16_t bits)
{
    // 0 is accepted along with the usual depths.
    return bits == 0 || bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

eIconDirectoryCheck CDRIconDirectoryView::Check(ondisk::ByteSpan bytes)
{
    if (!bytes.Fits(0, kHeaderBytes)) return eIconDirectoryCheck::TooShort;
    if (ondisk::ReadLe16(bytes, 0) != 0) return eIconDirectoryCheck::BadReserved;
    if (ondisk::ReadLe16(bytes, 2) != kIconType) return eIconDirectoryCheck::NotAnIcon;
    const uint16_t count = ondisk::ReadLe16(bytes, 4);
    if (count == 0) return eIconDirectoryCheck::NoImages;
    // Every entry must fit in the span. For example, 38 bytes hold (38 - 6) / 16 = 2 entries, so a
    // count of 3 is cut short.
    if (count > (bytes.size - kHeaderBytes) / kEntryBytes) return eIconDirectoryCheck::CutShort;
    const eIconDirectoryCheck entries = CheckEntries(bytes);
    return entries == eIconDirectoryCheck::Ok ? CheckImages(bytes) : entries;
}

eIconDirectoryCheck CDRIconDirectoryView::CheckEntries(ondisk::ByteSpan bytes)
{
    // The first entry's reserved byte, 0 or 0xFF, sets the value that every other entry must
    // repeat.
    const uint8_t reserved = bytes.data[kHeaderBytes + 3];
    if (reserved != 0 && reserved != kOtherReserved) return eIconDirectoryCheck::BadEntry;
    const uint16_t count = ondisk::ReadLe16(bytes, 4);
    for (uint16_t i = 0; i < count; ++i) {
        const size_t entry = Entry(i);
        if (bytes.data[entry + 3] != reserved || ondisk::ReadLe16(bytes, entry + 4) > 1 ||
            !IsBitCount(ondisk::ReadLe16(bytes, entry + 6))) {
            return eIconDirectoryCheck::BadEntry;
        }
    }
    return eIconDirectoryCheck::Ok;
}

eIconDirectoryCheck CDRIconDirectoryView::CheckImages(ondisk::ByteSpan bytes)
{
    const uint16_t count = ondisk::ReadLe16(bytes, 4);
    // At most 65535 images of 4 MiB each: the sums cannot wrap.
    unsigned long long filled = DirectoryBytes(bytes);
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t size = ondisk::ReadLe32(bytes, Entry(i) + 8);
        if (size == 0 || size > kMaxImageBytes) return eIconDirectoryCheck::BadImage;
        filled += size;
    }
    // Offsets are checked only after the sizes are summed. With a 22-byte directory and one
    // 100-byte image, filled is 122: an offset of 22 passes, but 30 ends at 130 and fails.
    for (uint16_t i = 0; i < count; ++i) {
        const unsigned long long offset = ondisk::ReadLe32(bytes, Entry(i) + 12);
        const unsigned long long size = ondisk::ReadLe32(bytes, Entry(i) + 8);
        if (offset < DirectoryBytes(bytes) || offset + size > filled) return eIconDirectoryCheck::BadImage;
    }
    return eIconDirectoryCheck::Ok;
}

std::optional<CDRIconDirectoryView> CDRIconDirectoryView::From(ondisk::ByteSpan bytes)
{
    if (Check(bytes) != eIconDirectoryCheck::Ok) return std::nullopt;
    return CDRIconDirectoryView(bytes);
}

unsigned long long CDRIconDirectoryView::FileBytes() const
{
    // Starting from the directory's end keeps the result at least that large, even if image
    // offsets are small.
    unsigned long long end = DirectoryBytes();
    for (uint16_t i = 0; i < Count(); ++i) {
        end = std::max(end, ImageOffset(i) + static_cast<unsigned long long>(ImageBytes(i)));
    }
    return end;
}

}  // namespace NORV
