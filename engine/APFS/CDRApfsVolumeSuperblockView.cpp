/*
 * Accepts a span as a volume superblock only with the kept bytes and the APSB magic, and reads the
 * volume name from its 256-byte field.
 */
#include "APFS/CDRApfsVolumeSuperblockView.h"

#include <cstring>

namespace NORV {

namespace {

constexpr size_t kNameOffset = 704;
constexpr size_t kNameBytes = 256;

}  // namespace

eApfsVolumeSuperblockCheck CDRApfsVolumeSuperblockView::Check(ByteSpan bytes)
{
    // The size is tested first, so the magic compare never reads past a short span.
    if (bytes.size < kKeptBytes) return eApfsVolumeSuperblockCheck::TooShort;
    if (std::memcmp(bytes.data + 32, "APSB", 4) != 0) return eApfsVolumeSuperblockCheck::BadMagic;
    return eApfsVolumeSuperblockCheck::Ok;
}

std::optional<CDRApfsVolumeSuperblockView> CDRApfsVolumeSuperblockView::From(ByteSpan bytes)
{
    if (Check(bytes) != eApfsVolumeSuperblockCheck::Ok) return std::nullopt;
    return CDRApfsVolumeSuperblockView(bytes);
}

std::string CDRApfsVolumeSuperblockView::VolumeName() const
{
    const char* name = reinterpret_cast<const char*>(m_bytes.data + kNameOffset);
    // A field with no zero byte yields all 256 bytes.
    return std::string(name, strnlen(name, kNameBytes));
}

}  // namespace NORV
