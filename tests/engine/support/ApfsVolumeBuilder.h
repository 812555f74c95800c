// An APFS volume whose file-system tree a test writes by hand: a copy of a
// mkapfs container keeps its container structures, and the test's own object
// map and tree nodes go into free blocks of it; Finish gives the volume
// superblock image that names them, to open the volume's file system with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ApfsNodeBuilder.h"

namespace apfstest {

class CApfsVolumeBuilder {
public:
    // Free in a fresh 128 MiB container (32768 blocks).
    static constexpr uint64_t kFirstNodeBlock = 26000;
    static constexpr uint64_t kFirstDataBlock = 27000;

    // image: a copy of a mkapfs image that the builder writes into.
    explicit CApfsVolumeBuilder(std::string image);

    // A virtual file-system node, written at the next node block and mapped
    // there with the given object-map value flags; its block.
    uint64_t AddFsNode(uint64_t oid, bool root, bool leaf, const std::vector<tagEntry>& entries, uint32_t mapFlags = 0);
    // The same node written without a mapping (an older copy the map no
    // longer reaches); its block.
    uint64_t AddUnmappedFsNode(uint64_t oid, const std::vector<tagEntry>& entries);
    // bytes at the next data blocks (whole blocks, zero-filled); the first block.
    uint64_t AddData(const std::vector<uint8_t>& bytes);
    // Writes the object map (a header, or with rootDirect only its root
    // node) and returns the volume superblock naming it and the tree root.
    std::vector<uint8_t> Finish(uint64_t rootOid, bool rootDirect = false);
    uint64_t VolumeBlock() const { return m_volumeBlock; }
    // The node bytes written at a block.
    std::vector<uint8_t> Block(uint64_t block) const;
    bool Ok() const { return m_ok; }

private:
    std::string m_image;
    uint64_t m_volumeBlock;
    uint64_t m_nextNode = kFirstNodeBlock;
    uint64_t m_nextData = kFirstDataBlock;
    std::vector<tagEntry> m_mappings;  // sorted by oid on Finish
    bool m_ok = true;
};

}  // namespace apfstest
