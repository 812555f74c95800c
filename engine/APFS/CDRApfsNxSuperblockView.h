// APFS container superblock (Apple File System Reference, nx_superblock_t),
// the first 1384 bytes (through nx_fusion_wbc). All fields little-endian.
//
// | offset | size    | field |
// | 0      | 32      | object header (type 1) |
// | 32     | 4       | nx_magic "NXSB" |
// | 36     | 4       | nx_block_size |
// | 40     | 8       | nx_block_count |
// | 72     | 16      | nx_uuid |
// | 104    | 4       | nx_xp_desc_blocks (bit 31: not contiguous) |
// | 108    | 4       | nx_xp_data_blocks (bit 31: not contiguous) |
// | 112    | 8       | nx_xp_desc_base |
// | 120    | 8       | nx_xp_data_base |
// | 136    | 4       | nx_xp_desc_index |
// | 140    | 4       | nx_xp_desc_len |
// | 144    | 4       | nx_xp_data_index |
// | 152    | 8       | nx_spaceman_oid |
// | 160    | 8       | nx_omap_oid |
// | 180    | 4       | nx_max_file_systems |
// | 184    | 100 × 8 | nx_fs_oid |
#pragma once

#include <cstdint>
#include <optional>

#include "APFS/ApfsContainerTypes.h"
#include "ByteSpan.h"

namespace NORV {

// The first rule a superblock breaks, in the order Check tests them.
enum class eApfsNxSuperblockCheck {
    Ok,
    TooShort,          // less than the kept 1384 bytes
    BadMagic,          // not "NXSB"
    NotNxSuperblock,   // the object header names another type
    BadBlockSize,      // not a power of two in 4096 .. 65536
};

class CDRApfsNxSuperblockView {
public:
    static constexpr uint32_t kNotContiguous = 0x80000000u;
    static constexpr uint32_t kDefaultBlockBytes = 4096;

    // Every rule: the form a superblock read from a disk must have.
    static eApfsNxSuperblockCheck Check(ByteSpan bytes);
    static std::optional<CDRApfsNxSuperblockView> From(ByteSpan bytes);
    // Only the length: for the kept copy, which callers may hand in unchecked.
    static std::optional<CDRApfsNxSuperblockView> Fields(ByteSpan bytes);

    bool HasMagic() const;
    uint32_t BlockSizeRaw() const { return ReadLe32(m_bytes, 36); }
    // 0 is read as 4096.
    uint32_t BlockSize() const { return BlockSizeRaw() == 0 ? kDefaultBlockBytes : BlockSizeRaw(); }
    uint64_t BlockCount() const { return ReadLe64(m_bytes, 40); }
    ByteSpan Uuid() const { return m_bytes.Sub(72, 16); }
    uint32_t DescBlocksRaw() const { return ReadLe32(m_bytes, 104); }
    bool DescContiguous() const { return (DescBlocksRaw() & kNotContiguous) == 0; }
    uint32_t DescBlocks() const { return DescBlocksRaw() & ~kNotContiguous; }
    uint32_t DataBlocks() const { return ReadLe32(m_bytes, 108) & ~kNotContiguous; }
    uint64_t DescBase() const { return ReadLe64(m_bytes, 112); }
    uint64_t DataBase() const { return ReadLe64(m_bytes, 120); }
    uint32_t DescIndex() const { return ReadLe32(m_bytes, 136); }
    uint32_t DescLength() const { return ReadLe32(m_bytes, 140); }
    uint32_t DataIndex() const { return ReadLe32(m_bytes, 144); }
    uint64_t SpacemanOid() const { return ReadLe64(m_bytes, 152); }
    uint64_t OmapOid() const { return ReadLe64(m_bytes, 160); }
    int32_t MaxFileSystems() const { return static_cast<int32_t>(ReadLe32(m_bytes, 180)); }
    // Slot i below kApfsMaxVolumes; 0 is an empty slot.
    uint64_t FsOid(int i) const { return ReadLe64(m_bytes, 184 + 8 * static_cast<size_t>(i)); }

private:
    explicit CDRApfsNxSuperblockView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace NORV
