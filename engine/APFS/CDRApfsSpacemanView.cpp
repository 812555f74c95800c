/*
 * Wraps a byte span once it holds the kept space-manager bytes, and reads the main device's
 * chunk-info block addresses from the array at sm_addr_offset.
 */
#include "APFS/CDRApfsSpacemanView.h"

namespace NORV {

eApfsSpacemanCheck CDRApfsSpacemanView::Check(ByteSpan bytes)
{
    return bytes.size < static_cast<size_t>(kApfsSpacemanBytes) ? eApfsSpacemanCheck::TooShort : eApfsSpacemanCheck::Ok;
}

std::optional<CDRApfsSpacemanView> CDRApfsSpacemanView::From(ByteSpan bytes)
{
    if (Check(bytes) != eApfsSpacemanCheck::Ok) return std::nullopt;
    return CDRApfsSpacemanView(bytes);
}

std::optional<uint64_t> CDRApfsSpacemanView::CibAddress(uint64_t i) const
{
    // i is below 2^32 (a 32-bit chunk index divided), so 8 × i cannot wrap.
    if (i > m_bytes.size / 8) return std::nullopt;
    const uint64_t offset = AddrOffset() + 8 * i;
    // Offset 100 and i = 2 give 116, which is read only if bytes 116 to 123 lie inside the span.
    if (!m_bytes.Fits(static_cast<size_t>(offset), 8)) return std::nullopt;
    return ReadLe64(m_bytes, static_cast<size_t>(offset));
}

}  // namespace NORV
