// APFS object header (Apple File System Reference, obj_phys_t), at the start
// of every object. All fields little-endian.
//
// | offset | size | field |
// | 0      | 8    | o_cksum |
// | 8      | 8    | o_oid (a physical object's own block) |
// | 16     | 8    | o_xid, compared signed |
// | 24     | 4    | o_type (low 16 bits type, top 2 bits storage) |
// | 28     | 4    | o_subtype |
#pragma once

#include <cstdint>
#include <optional>

#include "APFS/ApfsContainerTypes.h"
#include "ByteSpan.h"

namespace NORV {

enum class eApfsObjectCheck {
    Ok,
    TooShort,  // less than the header
};

class CDRApfsObjectView {
public:
    static constexpr size_t kHeaderBytes = 32;

    static eApfsObjectCheck Check(ByteSpan bytes);
    static std::optional<CDRApfsObjectView> From(ByteSpan bytes);

    uint64_t Checksum() const { return ReadLe64(m_bytes, 0); }
    uint64_t ObjectId() const { return ReadLe64(m_bytes, 8); }
    int64_t Xid() const { return static_cast<int64_t>(ReadLe64(m_bytes, 16)); }
    uint32_t Type() const { return ReadLe32(m_bytes, 24); }
    uint32_t Subtype() const { return ReadLe32(m_bytes, 28); }
    uint32_t TypeCode() const { return Type() & kApfsObjTypeMask; }
    uint32_t SubtypeCode() const { return Subtype() & kApfsObjTypeMask; }
    apfs_obj_phys Header() const { return {Checksum(), ObjectId(), ReadLe64(m_bytes, 16), Type(), Subtype()}; }

private:
    explicit CDRApfsObjectView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace NORV
