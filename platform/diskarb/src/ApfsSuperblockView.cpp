/*
 * Checks a span against the container superblock's rules in the order the enum lists them, and
 * wraps the bytes in a view only when every rule holds, so the view's field reads never need
 * checks of their own.
 */
#include "ApfsSuperblockView.h"

#include <cstring>

#include "VolumeProbe.h"

namespace diskarb {
namespace {

constexpr size_t kFieldsBytes = 88;  // up to the end of the container UUID
constexpr uint32_t kObjectTypeMask = 0xFFFF;
constexpr uint32_t kTypeContainerSuperblock = 1;

}  // namespace

eApfsSuperblockCheck CApfsSuperblockView::Check(ByteSpan s)
{
    if (s.size < kFieldsBytes) return eApfsSuperblockCheck::TooShort;
    if (std::memcmp(s.data + 32, "NXSB", 4) != 0) return eApfsSuperblockCheck::BadMagic;
    // Only the low 16 bits of the header's type word are compared; the upper bits may hold
    // anything.
    if ((ReadLe32(s, 24) & kObjectTypeMask) != kTypeContainerSuperblock)
        return eApfsSuperblockCheck::NotContainerSuperblock;
    const uint32_t blockBytes = ReadLe32(s, 36);
    // 4096 and 65536 pass; 6144 fails as no power of two, 2048 and 131072 fail the range.
    if (blockBytes < 4096 || blockBytes > 65536 || !IsPowerOfTwo(blockBytes)) return eApfsSuperblockCheck::BadBlockSize;
    return eApfsSuperblockCheck::Ok;
}

std::optional<CApfsSuperblockView> CApfsSuperblockView::From(ByteSpan bytes)
{
    if (Check(bytes) != eApfsSuperblockCheck::Ok) return std::nullopt;
    return CApfsSuperblockView(bytes);
}

}  // namespace diskarb
