#include "APFS/CDRApfsNxSuperblockView.h"

#include <cstring>

#include "APFS/CDRApfsObjectView.h"

namespace NORV {

namespace {

constexpr uint32_t kSmallestBlock = 4096;
constexpr uint32_t kLargestBlock = 65536;

}  // namespace

eApfsNxSuperblockCheck CDRApfsNxSuperblockView::Check(ByteSpan bytes)
{
    if (bytes.size < static_cast<size_t>(kApfsNxSuperblockBytes)) return eApfsNxSuperblockCheck::TooShort;
    const CDRApfsNxSuperblockView view(bytes);
    if (!view.HasMagic()) return eApfsNxSuperblockCheck::BadMagic;
    if (CDRApfsObjectView::From(bytes)->TypeCode() != kApfsTypeNxSuperblock)
        return eApfsNxSuperblockCheck::NotNxSuperblock;
    const uint32_t blockBytes = view.BlockSizeRaw();
    if (blockBytes < kSmallestBlock || blockBytes > kLargestBlock || (blockBytes & (blockBytes - 1)) != 0)
        return eApfsNxSuperblockCheck::BadBlockSize;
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

bool CDRApfsNxSuperblockView::HasMagic() const { return std::memcmp(m_bytes.data + 32, "NXSB", 4) == 0; }

}  // namespace NORV
