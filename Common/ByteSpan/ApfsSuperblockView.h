// APFS container superblock (Apple File System Reference, nx_superblock_t):
// the first 1384 bytes, through nx_fusion_wbc. All fields little-endian.
//
// | offset | size    | field |
// | 24     | 4       | o_type of the object header (low 16 bits: 1) |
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

#include "ByteSpan.h"

namespace ondisk {

// The first rule a superblock breaks, in the order Check tests them.
enum class eApfsSuperblockCheck {
    Ok,
    TooShort,                // less than the 1384 bytes read
    BadMagic,                // not "NXSB" at byte 32
    NotContainerSuperblock,  // the object header names another type
    BadBlockSize,            // blocks not a power of two in 4 KiB..64 KiB
};

class CApfsSuperblockView {
public:
    // The part of a superblock that is read and kept.
    static constexpr size_t kBytes = 1384;
    static constexpr uint32_t kNotContiguous = 0x80000000u;
    static constexpr uint32_t kDefaultBlockBytes = 4096;
    // Volume slots (NX_MAX_FILE_SYSTEMS).
    static constexpr int kMaxVolumes = 100;

    // Bytes only: the form a superblock read from a disk must have, for the
    // disk catalog's probe and the engine alike.
    static eApfsSuperblockCheck Check(ByteSpan bytes);
    static std::optional<CApfsSuperblockView> From(ByteSpan bytes);
    // Only the length: for the copy a container keeps, which callers may
    // hand in unchecked.
    static std::optional<CApfsSuperblockView> Fields(ByteSpan bytes);

    // Blocks of 4 KiB to 64 KiB, a power of two: the format's range. No
    // buffer is ever sized by another value read from a disk.
    static constexpr bool IsBlockBytes(int64_t bytes)
    {
        return bytes >= 4096 && bytes <= 65536 && (bytes & (bytes - 1)) == 0;
    }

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
    // Slot i below kMaxVolumes; 0 is an empty slot.
    uint64_t FsOid(int i) const { return ReadLe64(m_bytes, 184 + 8 * static_cast<size_t>(i)); }

private:
    explicit CApfsSuperblockView(ByteSpan bytes) : m_bytes(bytes) {}

    ByteSpan m_bytes;
};

}  // namespace ondisk
