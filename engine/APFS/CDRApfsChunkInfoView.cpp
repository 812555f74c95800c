/*
 * Reads a chunk-info block in place. From needs the 40-byte header, and Entry decodes one 32-byte
 * chunk_info_t, keeping only ci_addr and ci_bitmap_addr.
 */
#include "APFS/CDRApfsChunkInfoView.h"

namespace NORV {

namespace {

constexpr size_t kHeaderBytes = 40;
constexpr size_t kEntryBytes = 32;

}  // namespace

eApfsChunkInfoCheck CDRApfsChunkInfoView::Check(ByteSpan bytes)
{
    return bytes.size < kHeaderBytes ? eApfsChunkInfoCheck::TooShort : eApfsChunkInfoCheck::Ok;
}

std::optional<CDRApfsChunkInfoView> CDRApfsChunkInfoView::From(ByteSpan bytes)
{
    if (Check(bytes) != eApfsChunkInfoCheck::Ok) return std::nullopt;
    return CDRApfsChunkInfoView(bytes);
}

std::optional<tagApfsChunkInfo> CDRApfsChunkInfoView::Entry(uint32_t i) const
{
    // A 4096-byte block holds (4096 - 40) / 32 = 126 entries, whatever the count claims.
    if (i >= Count() || i >= (m_bytes.size - kHeaderBytes) / kEntryBytes) return std::nullopt;
    const size_t at = kHeaderBytes + kEntryBytes * i;
    return tagApfsChunkInfo{ReadLe64(m_bytes, at + 8), ReadLe64(m_bytes, at + 24)};
}

}  // namespace NORV
