// Records the APFS container reader exchanges with its callers (Apple File
// System Reference: object header, container superblock, space manager).
// Superblock and space-manager copies are raw on-disk bytes, read only
// through their views.
#pragma once

#include <cstdint>

#include "ApfsSuperblockView.h"

namespace NORV {

// Decoded object header (obj_phys_t); every object begins with one.
struct apfs_obj_phys {
    uint64_t o_cksum;
    uint64_t o_oid;
    uint64_t o_xid;
    uint32_t o_type;
    uint32_t o_subtype;
};

// The part of a container superblock that is kept: through nx_fusion_wbc.
inline constexpr int kApfsNxSuperblockBytes = static_cast<int>(CApfsSuperblockView::kBytes);
struct apfs_nx_superblock {
    uint8_t bytes[kApfsNxSuperblockBytes];
};

// The part of a space manager that is kept.
inline constexpr int kApfsSpacemanBytes = 2520;
struct apfs_spaceman_phys {
    uint8_t bytes[kApfsSpacemanBytes];
};

// One known volume superblock of a container.
struct apfs_uuid_fs {
    uint8_t uuid[16];
    uint64_t superblockOffsetBytes;  // on the device
    uint64_t volumeOid;
};

// Volume slots of a container (NX_MAX_FILE_SYSTEMS).
inline constexpr int kApfsMaxVolumes = CApfsSuperblockView::kMaxVolumes;

// Object types and storage bits read by the container reader.
inline constexpr uint32_t kApfsObjTypeMask = 0xFFFF;
inline constexpr uint32_t kApfsTypeNxSuperblock = 1;
inline constexpr uint32_t kApfsTypeBTreeRoot = 2;
inline constexpr uint32_t kApfsTypeBTreeNode = 3;
inline constexpr uint32_t kApfsTypeOmap = 11;
inline constexpr uint32_t kApfsTypeFs = 13;

// A device keeps its containers as custom parser nodes of this type and
// group, positioned at the container's byte offset.
inline constexpr int kApfsContainerNodeType = 5;
inline constexpr int kApfsContainerNodeGroup = 1;

}  // namespace NORV
