// APFS object map (Apple File System Reference, omap_phys_t): the header of
// a container's or volume's object map. All fields little-endian.
//
// | offset | size | field |
// | 0      | 32   | object header (type 11) |
// | 40     | 4    | om_tree_type: object type and storage of the map's tree |
// | 48     | 8    | om_tree_oid: physical address of the map's B-tree root |
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace NORV {

enum class eApfsOmapCheck {
    Ok,
    TooShort,  // less than the fields read
};

class CDRApfsOmapView {
public:
    static eApfsOmapCheck Check(ByteSpan bytes);
    static std::optional<CDRApfsOmapView> From(ByteSpan bytes);

    uint32_t TreeType() const { return ReadLe32(m_bytes, 40); }
    uint64_t TreeOid() const { return ReadLe64(m_bytes, 48); }

private:
    explicit CDRApfsOmapView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace NORV
