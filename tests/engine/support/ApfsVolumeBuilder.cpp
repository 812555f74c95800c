/*
 * Writes a hand-made APFS file-system tree into free blocks of a copied container image and builds
 * the volume superblock that names it. Nodes go to consecutive blocks from kFirstNodeBlock and
 * data to consecutive blocks from kFirstDataBlock, with separate counters. Each mapped node also
 * records an object-map entry keyed by its oid. Finish comes last: it sorts those entries, writes
 * them as one leaf root node (plus a header unless rootDirect) and patches the superblock read
 * from the volume's block. Every write's result is folded into m_ok, so one failed write shows in
 * Ok() even if later writes succeed.
 */
#include "ApfsVolumeBuilder.h"

#include <algorithm>

#include "ApfsImage.h"
#include "ByteSpan.h"
#include "PutBytes.h"

namespace apfstest {

namespace {

constexpr uint32_t kTypeOmap = 11;
// Volume superblock: the object map's address and the tree root's object id.
constexpr size_t kOmapOidOffset = 128;
constexpr size_t kRootTreeOidOffset = 136;
constexpr size_t kSuperblockBytes = 984;

}  // namespace

// FirstVolumeBlock reads m_image after the move, which works because m_image is declared before
// m_volumeBlock and so is initialised first.
CApfsVolumeBuilder::CApfsVolumeBuilder(std::string image)
    : m_image(std::move(image)), m_volumeBlock(FirstVolumeBlock(m_image))
{
}

// Lays out a non-root leaf as AddFsNode does, but records no mapping, so lookups through the
// object map never reach this block.
uint64_t CApfsVolumeBuilder::AddUnmappedFsNode(uint64_t oid, const std::vector<tagEntry>& entries)
{
    tagNodeSpec spec;
    spec.oid = oid;
    spec.type = kTypeBTreeNode;
    spec.subtype = kSubtypeFsTree;
    spec.flags = kFlagLeaf;
    spec.entries = entries;
    const uint64_t block = m_nextNode++;
    // The write comes first in the && so it always runs; m_ok then stays false once any write has
    // failed.
    m_ok = WriteApfsBlock(m_image, block, BuildNode(spec)) && m_ok;
    return block;
}

uint64_t CApfsVolumeBuilder::AddFsNode(uint64_t oid, bool root, bool leaf, const std::vector<tagEntry>& entries,
                                       uint32_t mapFlags)
{
    tagNodeSpec spec;
    spec.oid = oid;
    spec.type = root ? kTypeBTreeRoot : kTypeBTreeNode;
    spec.subtype = kSubtypeFsTree;
    spec.flags = static_cast<uint16_t>((root ? kFlagRoot : 0) | (leaf ? kFlagLeaf : 0));
    spec.entries = entries;
    const uint64_t block = m_nextNode++;
    m_ok = WriteApfsBlock(m_image, block, BuildNode(spec)) && m_ok;
    // Entries are collected unsorted here; Finish orders them.
    m_mappings.push_back({OmapKey(oid, 1), OmapValue(mapFlags, block)});
    return block;
}

uint64_t CApfsVolumeBuilder::AddData(const std::vector<uint8_t>& bytes)
{
    const uint64_t first = m_nextData;
    // Each chunk of up to kBlockBytes fills its own block, zero-padded: 2.5 blocks' worth of bytes
    // take three blocks. Empty input writes nothing and returns m_nextData unchanged, the same
    // block the next AddData starts at.
    for (size_t at = 0; at < bytes.size(); at += kBlockBytes) {
        std::vector<uint8_t> block(kBlockBytes, 0);
        std::copy(bytes.begin() + static_cast<long>(at),
                  bytes.begin() + static_cast<long>(std::min(bytes.size(), at + kBlockBytes)), block.begin());
        m_ok = WriteApfsBlock(m_image, m_nextData++, block) && m_ok;
    }
    return first;
}

std::vector<uint8_t> CApfsVolumeBuilder::Finish(uint64_t rootOid, bool rootDirect)
{
    // Orders by the 64-bit little-endian value at the start of each key, so the leaf's entries
    // ascend; std::sort is not stable, so entries with equal keys keep no set order.
    std::sort(m_mappings.begin(), m_mappings.end(), [](const tagEntry& a, const tagEntry& b) {
        return NORV::ReadLe64(NORV::ByteSpan(a.key), 0) < NORV::ReadLe64(NORV::ByteSpan(b.key), 0);
    });
    tagNodeSpec root;
    const uint64_t rootBlock = m_nextNode++;
    // The root is a physical object, so its oid is its own block address.
    root.oid = rootBlock;
    root.type = kPhysical | kTypeBTreeRoot;
    root.subtype = kSubtypeOmap;
    root.flags = kFlagRoot | kFlagLeaf | kFlagFixed;
    root.entries = m_mappings;
    m_ok = WriteApfsBlock(m_image, rootBlock, BuildNode(root)) && m_ok;
    uint64_t omapAddress = rootBlock;
    // Without rootDirect a separate header block is written whose field at offset 48 names the
    // root node's block, and the superblock points at that header instead of the node.
    if (!rootDirect) {
        omapAddress = m_nextNode++;
        std::vector<uint8_t> header(kBlockBytes, 0);
        PutLe64(header, 8, omapAddress);
        PutLe64(header, 16, 1);
        PutLe32(header, 24, kPhysical | kTypeOmap);
        PutLe32(header, 40, kPhysical | kTypeBTreeRoot);
        PutLe64(header, 48, rootBlock);
        Seal(header);
        m_ok = WriteApfsBlock(m_image, omapAddress, header) && m_ok;
    }
    // The image keeps its original superblock; only the returned copy is patched. resize trims it
    // to kSuperblockBytes or pads it with zeros.
    std::vector<uint8_t> superblock = ReadApfsBlock(m_image, m_volumeBlock);
    superblock.resize(kSuperblockBytes);
    PutLe64(superblock, kOmapOidOffset, omapAddress);
    PutLe64(superblock, kRootTreeOidOffset, rootOid);
    return superblock;
}

std::vector<uint8_t> CApfsVolumeBuilder::Block(uint64_t block) const { return ReadApfsBlock(m_image, block); }

}  // namespace apfstest
