// APFS checkpoint-map block (Apple File System Reference,
// checkpoint_map_phys_t): where the current checkpoint's ephemeral objects
// lie. All fields little-endian.
//
// | offset      | size | field |
// | 36          | 4    | cpm_count |
// | 40 + 40 × i | 40   | checkpoint_mapping_t: cpm_type, cpm_subtype, cpm_size, cpm_pad (4 each), |
// |             |      | cpm_fs_oid, cpm_oid, cpm_paddr (8 each) |
#pragma once

#include <cstdint>
#include <optional>

#include "APFS/ApfsBTreeTypes.h"
#include "ByteSpan.h"

namespace NORV {

enum class eApfsCheckpointMapCheck {
    Ok,
    TooShort,  // less than the header
};

class CDRApfsCheckpointMapView {
public:
    static eApfsCheckpointMapCheck Check(ByteSpan bytes);
    static std::optional<CDRApfsCheckpointMapView> From(ByteSpan bytes);

    uint32_t Count() const { return ReadLe32(m_bytes, 36); }
    // Mappings the block can hold.
    uint32_t Capacity() const;
    // Mapping i, below the capacity.
    apfs_checkpoint_mapping Mapping(uint32_t i) const;

private:
    explicit CDRApfsCheckpointMapView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace NORV
