/*
 * Reads a checkpoint-map block in place. From accepts only a span holding the 40-byte header,
 * Count reads cpm_count, and Mapping decodes one 40-byte entry at the index it is given, so
 * callers keep that index below Capacity.
 */
#include "APFS/CDRApfsCheckpointMapView.h"

namespace NORV {

namespace {

constexpr size_t kMappingsOffset = 40;
constexpr size_t kMappingBytes = 40;

}  // namespace

eApfsCheckpointMapCheck CDRApfsCheckpointMapView::Check(ByteSpan bytes)
{
    return bytes.size < kMappingsOffset ? eApfsCheckpointMapCheck::TooShort : eApfsCheckpointMapCheck::Ok;
}

std::optional<CDRApfsCheckpointMapView> CDRApfsCheckpointMapView::From(ByteSpan bytes)
{
    if (Check(bytes) != eApfsCheckpointMapCheck::Ok) return std::nullopt;
    return CDRApfsCheckpointMapView(bytes);
}

uint32_t CDRApfsCheckpointMapView::Capacity() const
{
    // A 4096-byte block holds (4096 - 40) / 40 = 101 mappings.
    return static_cast<uint32_t>((m_bytes.size - kMappingsOffset) / kMappingBytes);
}

apfs_checkpoint_mapping CDRApfsCheckpointMapView::Mapping(uint32_t i) const
{
    const size_t at = kMappingsOffset + kMappingBytes * i;
    return {ReadLe32(m_bytes, at),      ReadLe32(m_bytes, at + 4),  ReadLe32(m_bytes, at + 8),
            ReadLe32(m_bytes, at + 12), ReadLe64(m_bytes, at + 16), ReadLe64(m_bytes, at + 24),
            ReadLe64(m_bytes, at + 32)};
}

}  // namespace NORV
