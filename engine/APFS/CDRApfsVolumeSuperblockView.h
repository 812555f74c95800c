// APFS volume superblock (Apple File System Reference, apfs_superblock_t),
// the first 984 bytes. All fields little-endian.
//
// | offset | size | field |
// | 0      | 32   | object header |
// | 32     | 4    | apfs_magic "APSB" |
// | 36     | 4    | apfs_fs_index |
// | 128    | 8    | apfs_omap_oid: physical address of the volume's object map |
// | 136    | 8    | apfs_root_tree_oid |
// | 184    | 8    | apfs_num_files |
// | 192    | 8    | apfs_num_directories |
// | 232    | 8    | apfs_total_blocks_freed |
// | 240    | 16   | apfs_vol_uuid |
// | 704    | 256  | apfs_volname, UTF-8, zero-terminated |
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ByteSpan.h"

namespace NORV {

enum class eApfsVolumeSuperblockCheck {
    Ok,
    TooShort,  // less than the kept 984 bytes
    BadMagic,  // not "APSB"
};

class CDRApfsVolumeSuperblockView {
public:
    static constexpr size_t kKeptBytes = 984;

    static eApfsVolumeSuperblockCheck Check(ByteSpan bytes);
    static std::optional<CDRApfsVolumeSuperblockView> From(ByteSpan bytes);

    uint32_t FsIndex() const { return ReadLe32(m_bytes, 36); }
    uint64_t OmapOid() const { return ReadLe64(m_bytes, 128); }
    uint64_t RootTreeOid() const { return ReadLe64(m_bytes, 136); }
    uint64_t FileCount() const { return ReadLe64(m_bytes, 184); }
    uint64_t DirectoryCount() const { return ReadLe64(m_bytes, 192); }
    uint64_t TotalBlocksFreed() const { return ReadLe64(m_bytes, 232); }
    ByteSpan Uuid() const { return m_bytes.Sub(240, 16); }
    // Up to the first zero byte inside its 256 bytes.
    std::string VolumeName() const;

private:
    explicit CDRApfsVolumeSuperblockView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace NORV
