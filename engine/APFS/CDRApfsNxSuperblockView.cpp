/*
 * Validates and reads an APFS container superblock in place. Check tests length, magic, object
 * type and block size in that order and reports the first failure. Fields admits any span long
 * enough for the fields.
 */
#include "APFS/CDRApfsNxSuperblockView.h"

#include <cstring>

#include "APFS/CDRApfsObjectView.h"

namespace NORV {

eApfsNxSuperblockCheck CDRApfsNxSuperblockView::Check(ByteSpan bytes)
{
    if (bytes.size < static_cast<size_t>(kApfsNxSuperblockBytes)) return eApfsNxSuperblockCheck::TooShort;
    const CDRApfsNxSuperblockView view(bytes);
    if (!view.HasMagic()) return eApfsNxSuperblockCheck::BadMagic;
    // From cannot fail here, because the span already passed the length check and so covers the
    // 32-byte object header.
    if (CDRApfsObjectView::From(bytes)->TypeCode() != kApfsTypeNxSuperblock)
        return eApfsNxSuperblockCheck::NotNxSuperblock;
    if (!IsApfsBlockSize(view.BlockSizeRaw())) return eApfsNxSuperblockCheck::BadBlockSize;
    return eApfsNxSuperblockCheck::Ok;
}

std::optional<CDRApfsNxSuperblockView> CDRApfsNxSuperblockView::From(ByteSpan bytes)
{
    if (Check(bytes) != eApfsNxSuperblockCheck::Ok) return std::nullopt;
    return CDRApfsNxSuperblockView(bytes);
}

std::optional<CDRApfsNxSuperblockView> CDRApfsNxSuperblockView::Fields(ByteSpan bytes)
{
    if (bytes.size < static_cast<size_t>(kApfsNxSuperblockBytes)) return std::nullopt;
    return CDRApfsNxSuperblockView(bytes);
}

// Callers need at least 36 bytes, which both Check and Fields ensure.
bool CDRApfsNxSuperblockView::HasMagic() const { return std::memcmp(m_bytes.data + 32, "NXSB", 4) == 0; }

}  // namespace NORV
