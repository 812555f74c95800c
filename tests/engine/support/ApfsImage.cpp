#include "ApfsImage.h"

#include "ByteSpan.h"
#include "DiskImageTools.h"

namespace apfstest {

namespace {

uint64_t Le64(const std::vector<uint8_t>& b, size_t at) { return NORV::ReadLe64(NORV::ByteSpan(b), at); }
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) { return NORV::ReadLe32(NORV::ByteSpan(b), at); }

}  // namespace

bool MakeCheckedApfsImage(const std::string& path, uint64_t sizeBytes, const std::string& label)
{
    return MakeFileSystemImage(path, "apfs", sizeBytes, label) && RunTool({"apfsck", path});
}

std::vector<uint8_t> ReadApfsBlock(const std::string& path, uint64_t n, uint64_t containerBytes)
{
    return ReadFileBytes(path, containerBytes + n * kApfsBlockBytes, kApfsBlockBytes);
}

bool WriteApfsBlock(const std::string& path, uint64_t n, const std::vector<uint8_t>& block, uint64_t containerBytes)
{
    return WriteFileBytes(path, containerBytes + n * kApfsBlockBytes, block);
}

uint64_t CheckpointAddress(const std::string& path, uint64_t oid, uint64_t containerBytes)
{
    // nx_xp_desc_base at 112, nx_xp_desc_index at 136; the map block comes first.
    const std::vector<uint8_t> nx = ReadApfsBlock(path, 0, containerBytes);
    const std::vector<uint8_t> map = ReadApfsBlock(path, Le64(nx, 112) + Le32(nx, 136), containerBytes);
    for (uint32_t i = 0; i < Le32(map, 36) && i < 100; ++i) {
        const size_t at = 40 + 40 * static_cast<size_t>(i);
        if (Le64(map, at + 24) == oid) return Le64(map, at + 32);
    }
    return 0;
}

uint64_t SpacemanBlock(const std::string& path, uint64_t containerBytes)
{
    return CheckpointAddress(path, Le64(ReadApfsBlock(path, 0, containerBytes), 152), containerBytes);
}

uint64_t ChunkInfoBlock(const std::string& path, uint64_t chunk, uint64_t containerBytes)
{
    const std::vector<uint8_t> sm = ReadApfsBlock(path, SpacemanBlock(path, containerBytes), containerBytes);
    return Le64(sm, Le32(sm, 80) + 8 * (chunk / Le32(sm, 40)));
}

std::vector<uint8_t> ChunkBitmap(const std::string& path, uint64_t chunk, uint64_t containerBytes)
{
    // spaceman_phys_t: sm_chunks_per_cib at 40, the main device's address
    // array offset at 80; chunk_info_block_t entries of 32 bytes from 40,
    // ci_bitmap_addr at 24 within each.
    const std::vector<uint8_t> sm = ReadApfsBlock(path, SpacemanBlock(path, containerBytes), containerBytes);
    const uint64_t perCib = Le32(sm, 40);
    const std::vector<uint8_t> cib = ReadApfsBlock(path, ChunkInfoBlock(path, chunk, containerBytes), containerBytes);
    const uint64_t bitmap = Le64(cib, 40 + 32 * (chunk % perCib) + 24);
    // A chunk without a bitmap block is wholly free.
    return bitmap == 0 ? std::vector<uint8_t>(kApfsBlockBytes, 0) : ReadApfsBlock(path, bitmap, containerBytes);
}

uint64_t FirstVolumeBlock(const std::string& path, uint64_t containerBytes)
{
    // nx_omap_oid at 160, om_tree_oid at 48; the tree of a fresh container is
    // one leaf of fixed 16-byte keys (oid, xid) and values (flags, size, paddr).
    const std::vector<uint8_t> nx = ReadApfsBlock(path, 0, containerBytes);
    const uint64_t volumeOid = Le64(nx, 184);
    const std::vector<uint8_t> omap = ReadApfsBlock(path, Le64(nx, 160), containerBytes);
    const std::vector<uint8_t> leaf = ReadApfsBlock(path, Le64(omap, 48), containerBytes);
    const size_t keyStart = 56 + NORV::ReadLe16(NORV::ByteSpan(leaf), 40) + NORV::ReadLe16(NORV::ByteSpan(leaf), 42);
    const size_t valueEnd = kApfsBlockBytes - 40;  // a root keeps its tree information last
    for (uint32_t i = 0; i < Le32(leaf, 36); ++i) {
        const size_t slot = 56 + 4 * static_cast<size_t>(i);
        const size_t key = keyStart + NORV::ReadLe16(NORV::ByteSpan(leaf), slot);
        const size_t value = valueEnd - NORV::ReadLe16(NORV::ByteSpan(leaf), slot + 2);
        if (Le64(leaf, key) == volumeOid) return Le64(leaf, value + 8);
    }
    return 0;
}

}  // namespace apfstest
