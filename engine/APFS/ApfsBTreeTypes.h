// Kinds, states and records shared by the APFS B-tree reader and its users
// (Apple File System Reference: B-trees, object maps, checkpoints, file-system
// records). Records are decoded copies, not on-disk layouts.
#pragma once

#include <cstdint>
#include <string>

namespace NORV {

// What the leaves of a node or tree hold.
enum eBTREENODETYPE : int {
    kApfsNodePlain = 0,       // an index node, or a tree of unknown leaves
    kApfsNodeDir = 1,         // file-system tree
    kApfsNodeMap = 2,         // object map
    kApfsNodeCheckPoint = 3,  // checkpoint mappings
};

// Where a tree stands with one node id.
enum tagBTreeNodeStat : int {
    kNodeNotSeen = 0,
    kNodeKept = 1,    // parsed and held (a file-system leaf handed to the callback)
    kNodeParsed = 2,  // parsed, about to be released
    kNodeReadFailed = 3,
    kNodeDone = 4,  // released; never read again
};

// First word of every file-system key: low 60 bits object id, top 4 bits record type.
struct apfs_key_header {
    uint64_t obj_id_and_type;
};
inline constexpr uint64_t kApfsObjIdMask = 0x0FFFFFFFFFFFFFFFull;
inline constexpr int kApfsObjTypeShift = 60;

// A search key; only apfs_keycmp orders them.
struct apfs_find_key {
    uint64_t objId;
    uint64_t second;
    const char* name;
    uint8_t type;
};

// One object-map mapping of a leaf.
struct apfs_omap_res {
    uint64_t oid;
    uint64_t xid;  // compared signed
    uint32_t flags;
    uint32_t size;
    uint64_t paddr;
};
inline constexpr uint32_t kOmapValueDeleted = 1;

// One checkpoint mapping (40 bytes on disk).
struct apfs_checkpoint_mapping {
    uint32_t cpm_type;
    uint32_t cpm_subtype;
    uint32_t cpm_size;
    uint32_t cpm_pad;
    uint64_t cpm_fs_oid;
    uint64_t cpm_oid;
    uint64_t cpm_paddr;
};

// A link of an index node: the object id of the child's first key, the child's id.
struct tagApfsChildNode {
    int64_t keyId;
    int64_t childId;
};

// An inode of a file-system leaf as handed out; times are engine ticks.
struct tagBTreeNodeINodeInfo {
    int64_t blockAddr;  // of the leaf that holds it
    uint64_t inodeId;
    uint64_t parentId;
    uint64_t privateId;
    int64_t createTime;
    int64_t unusedTime;  // stays 0
    int64_t changeTime;
    int64_t accessTime;
    uint64_t internalFlags;
    uint64_t sizeBytes;
    int32_t mode;
};

struct tagBTreeNodeINodeInfoEx {
    tagBTreeNodeINodeInfo info;
    std::string name;
};

// A sibling link: one of several hard-link names of an inode.
struct tagSiblingInfo {
    uint64_t inodeId;
    uint64_t siblingId;
    uint64_t parentId;
    std::string name;
};

inline constexpr int kSiblingNameBytes = 520;
struct tagSiblingInfoEx {
    uint64_t inodeId;
    uint64_t siblingId;
    uint64_t parentId;
    char name[kSiblingNameBytes];
};

// One file extent; a hole is a range no extent covers.
struct tagBTreeNodeFileBlocks {
    uint64_t ownerId;
    uint64_t logicalOffsetBytes;
    uint64_t physicalBlock;
    uint64_t lengthBytes;
};

// Records of a child-record listing no node kind produces.
struct tagBTreeNodeRecord;

}  // namespace NORV
