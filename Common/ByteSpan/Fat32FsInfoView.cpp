/*
 * Validates a FAT32 FSInfo sector by its three signatures and rejects one whose free count is
 * unknown. A view from From therefore always has a usable free count, but it may still have no
 * next-free hint.
 */
#include "Fat32FsInfoView.h"

namespace ondisk {

namespace {

constexpr uint32_t kLeadSignature = 0x41615252;
constexpr uint32_t kStructSignature = 0x61417272;
constexpr uint32_t kTrailSignature = 0xAA550000;

}  // namespace

eFat32FsInfoCheck CFat32FsInfoView::Check(ByteSpan sector)
{
    if (sector.data == nullptr || sector.size < kBytes) return eFat32FsInfoCheck::TooShort;
    if (ReadLe32(sector, kOffLeadSignature) != kLeadSignature) return eFat32FsInfoCheck::BadLeadSignature;
    if (ReadLe32(sector, kOffStructSignature) != kStructSignature) return eFat32FsInfoCheck::BadStructSignature;
    if (ReadLe32(sector, kOffTrailSignature) != kTrailSignature) return eFat32FsInfoCheck::BadTrailSignature;
    // This is tested last, so a sector with valid signatures but no kept count still fails.
    if (ReadLe32(sector, kOffFreeCount) == kUnknown) return eFat32FsInfoCheck::UnknownFreeCount;
    return eFat32FsInfoCheck::Ok;
}

std::optional<CFat32FsInfoView> CFat32FsInfoView::From(ByteSpan sector)
{
    if (Check(sector) != eFat32FsInfoCheck::Ok) return std::nullopt;
    return CFat32FsInfoView(sector);
}

}  // namespace ondisk
