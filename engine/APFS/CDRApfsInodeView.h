// Value of an APFS inode record (Apple File System Reference, j_inode_val_t),
// all fields little-endian:
//
// | offset | size | field |
// | 0      | 8    | parent_id |
// | 8      | 8    | private_id |
// | 16     | 8    | create_time (ns since 1970) |
// | 32     | 8    | change_time |
// | 40     | 8    | access_time |
// | 48     | 8    | internal_flags |
// | 80     | 2    | mode |
// | 84     | 8    | uncompressed_size |
// | 92     | 2    | xf_num_exts, then xf_used_data (2) |
// | 96     | 4 each | x_type (1), x_flags (1), x_size (2); then the data of each, 8-byte aligned |
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ByteSpan.h"

namespace NORV {

enum class eApfsInodeCheck {
    Ok,
    TooShort,  // less than the fixed fields
};

// What the extended fields add: the name and the data stream's size.
struct tagApfsInodeExtras {
    std::optional<std::string> name;
    std::optional<uint64_t> streamSizeBytes;
};

class CDRApfsInodeView {
public:
    static constexpr size_t kFixedBytes = 92;

    static eApfsInodeCheck Check(ByteSpan bytes);
    static std::optional<CDRApfsInodeView> From(ByteSpan bytes);

    uint64_t ParentId() const { return ReadLe64(m_bytes, 0); }
    uint64_t PrivateId() const { return ReadLe64(m_bytes, 8); }
    uint64_t CreateTimeNs() const { return ReadLe64(m_bytes, 16); }
    uint64_t ChangeTimeNs() const { return ReadLe64(m_bytes, 32); }
    uint64_t AccessTimeNs() const { return ReadLe64(m_bytes, 40); }
    uint64_t InternalFlags() const { return ReadLe64(m_bytes, 48); }
    int16_t Mode() const { return static_cast<int16_t>(ReadLe16(m_bytes, 80)); }
    uint64_t UncompressedSize() const { return ReadLe64(m_bytes, 84); }

    // Walks the extended fields in order; stops at the first whose data runs
    // past the value, keeping what came before.
    tagApfsInodeExtras Extras() const;

private:
    explicit CDRApfsInodeView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace NORV
