/*
 * Wraps a byte span as a 32-byte exFAT entry view only when it holds at least 32 bytes, and checks
 * a stream extension's reserved bytes for zero.
 */
#include "FileSystemCommon/CDRExfatEntryView.h"

namespace NORV {

eExfatEntryCheck CDRExfatEntryView::Check(ByteSpan bytes)
{
    return bytes.data && bytes.size >= kSize ? eExfatEntryCheck::Ok : eExfatEntryCheck::TooShort;
}

std::optional<CDRExfatEntryView> CDRExfatEntryView::From(ByteSpan bytes)
{
    if (Check(bytes) != eExfatEntryCheck::Ok) return std::nullopt;
    // A longer span is accepted, but the view keeps only its first 32 bytes.
    return CDRExfatEntryView(bytes.Sub(0, kSize));
}

bool CDRExfatEntryView::StreamReservedClear() const
{
    return m_bytes.data[2] == 0 && ReadLe16(m_bytes, 6) == 0 && ReadLe32(m_bytes, 16) == 0;
}

}  // namespace NORV
