/*
 * Validates and wraps a borrowed APFS container superblock. Check tests the length, then the
 * magic, then the object type, then the block size, and reports the first rule that fails. From
 * builds a view only when Check passes. Fields builds one on length alone, so the field values of
 * its view are unchecked.
 */
#include "ApfsSuperblockView.h"

#include <cstring>

namespace ondisk {

namespace {

constexpr size_t kTypeOffset = 24;
constexpr uint32_t kObjectTypeMask = 0xFFFF;
constexpr uint32_t kTypeContainerSuperblock = 1;

}  // namespace

eApfsSuperblockCheck CApfsSuperblockView::Check(ByteSpan bytes)
{
    if (!bytes.data || bytes.size < kBytes) return eApfsSuperblockCheck::TooShort;
    const CApfsSuperblockView view(bytes);
    if (!view.HasMagic()) return eApfsSuperblockCheck::BadMagic;
    if ((ReadLe32(bytes, kTypeOffset) & kObjectTypeMask) != kTypeContainerSuperblock)
        return eApfsSuperblockCheck::NotContainerSuperblock;
    // The raw field is tested here, so a stored 0 fails even though BlockSize reads it as 4096.
    if (!IsBlockBytes(view.BlockSizeRaw())) return eApfsSuperblockCheck::BadBlockSize;
    return eApfsSuperblockCheck::Ok;
}

std::optional<CApfsSuperblockView> CApfsSuperblockView::From(ByteSpan bytes)
{
    if (Check(bytes) != eApfsSuperblockCheck::Ok) return std::nullopt;
    return CApfsSuperblockView(bytes);
}

std::optional<CApfsSuperblockView> CApfsSuperblockView::Fields(ByteSpan bytes)
{
    if (!bytes.data || bytes.size < kBytes) return std::nullopt;
    return CApfsSuperblockView(bytes);
}

bool CApfsSuperblockView::HasMagic() const { return std::memcmp(m_bytes.data + 32, "NXSB", 4) == 0; }

}  // namespace ondisk
