// APFS containers made by mkapfs for tests, read back independently of the
// engine: blocks, the checkpoint's map, the space manager and its chunk
// bitmaps, located from the raw bytes as the Apple File System Reference
// lays them out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace apfstest {

constexpr uint64_t kApfsBlockBytes = 4096;

// mkapfs makes a container of sizeBytes at path with one volume named
// label; apfsck must accept it. False when either tool fails.
bool MakeCheckedApfsImage(const std::string& path, uint64_t sizeBytes, const std::string& label);

// Block n of the container that starts containerBytes into the file.
std::vector<uint8_t> ReadApfsBlock(const std::string& path, uint64_t n, uint64_t containerBytes = 0);
bool WriteApfsBlock(const std::string& path, uint64_t n, const std::vector<uint8_t>& block,
                    uint64_t containerBytes = 0);

// Where the current checkpoint maps an ephemeral object id; 0 when it does not.
uint64_t CheckpointAddress(const std::string& path, uint64_t oid, uint64_t containerBytes = 0);
// The space manager's block.
uint64_t SpacemanBlock(const std::string& path, uint64_t containerBytes = 0);
// The chunk-info block that describes chunk chunk.
uint64_t ChunkInfoBlock(const std::string& path, uint64_t chunk, uint64_t containerBytes = 0);
// Chunk chunk's bitmap (one bit per block, set = allocated); zeros for a
// chunk without a bitmap block.
std::vector<uint8_t> ChunkBitmap(const std::string& path, uint64_t chunk, uint64_t containerBytes = 0);

// The volume superblock of slot 0, through the container's object map.
uint64_t FirstVolumeBlock(const std::string& path, uint64_t containerBytes = 0);

}  // namespace apfstest
