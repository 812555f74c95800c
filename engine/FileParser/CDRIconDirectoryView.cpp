#include "FileParser/CDRIconDirectoryView.h"

namespace NORV {

namespace {

constexpr uint16_t kIconType = 1;

}  // namespace

eIconDirectoryCheck CDRIconDirectoryView::Check(ondisk::ByteSpan bytes)
{
    if (!bytes.Fits(0, kHeaderBytes)) return eIconDirectoryCheck::TooShort;
    if (ondisk::ReadLe16(bytes, 0) != 0) return eIconDirectoryCheck::BadReserved;
    if (ondisk::ReadLe16(bytes, 2) != kIconType) return eIconDirectoryCheck::NotAnIcon;
    const uint16_t count = ondisk::ReadLe16(bytes, 4);
    if (count == 0) return eIconDirectoryCheck::NoImages;
    if (count > (bytes.size - kHeaderBytes) / kEntryBytes) return eIconDirectoryCheck::CutShort;
    const uint8_t reserved = bytes.data[kHeaderBytes + 3];
    if ((reserved != 0 && reserved != 0xFF) || ondisk::ReadLe16(bytes, kHeaderBytes + 4) > 1) {
        return eIconDirectoryCheck::BadFirstEntry;
    }
    return eIconDirectoryCheck::Ok;
}

std::optional<CDRIconDirectoryView> CDRIconDirectoryView::From(ondisk::ByteSpan bytes)
{
    if (Check(bytes) != eIconDirectoryCheck::Ok) return std::nullopt;
    return CDRIconDirectoryView(bytes);
}

}  // namespace NORV
