/*
 * Reads the boot-sector geometry of two FAT32 images and copies one image's table entries and data
 * clusters into the other, so that clusters keep their numbers. The move is checked before
 * anything is written: cluster sizes must match, the target's table must hold the moved entries,
 * and the source's table must be all zero past them. Each of the target's table copies then gets
 * the same entries, and the data area is copied in one block.
 */
#include "SmallFat32Image.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ByteSpan.h"
#include "DiskImageTools.h"

namespace {

constexpr uint64_t kEntryBytes = 4;
constexpr uint64_t kFirstCluster = 2;

struct tagFat32Geometry {
    uint64_t bytesPerSector = 0;
    uint64_t clusterBytes = 0;
    uint64_t fatOffset = 0;  // bytes, of the first table
    uint64_t fatBytes = 0;   // of one table
    uint64_t fatCount = 0;
    uint64_t dataOffset = 0;  // bytes, of cluster 2
    uint64_t clusters = 0;
};

bool ReadGeometry(const std::string& image, tagFat32Geometry& g)
{
    const std::vector<uint8_t> boot = ReadFileBytes(image, 0, 512);
    if (boot.size() != 512) return false;
    const ondisk::ByteSpan b(boot);
    g.bytesPerSector = ondisk::ReadLe16(b, 11);
    g.clusterBytes = g.bytesPerSector * boot[13];
    g.fatOffset = ondisk::ReadLe16(b, 14) * g.bytesPerSector;
    g.fatBytes = ondisk::ReadLe32(b, 36) * g.bytesPerSector;
    g.fatCount = boot[16];
    g.dataOffset = g.fatOffset + g.fatCount * g.fatBytes;
    // The 16-bit total-sectors field is used when it is non-zero, and the 32-bit one otherwise.
    const uint64_t totalSectors = ondisk::ReadLe16(b, 19) != 0 ? ondisk::ReadLe16(b, 19) : ondisk::ReadLe32(b, 32);
    const uint64_t totalBytes = totalSectors * g.bytesPerSector;
    if (g.clusterBytes == 0 || totalBytes <= g.dataOffset) return false;
    // For example, 40 MiB in total with data at 1 MiB and 512-byte clusters gives (41943040 -
    // 1048576) / 512 = 79872 clusters.
    g.clusters = (totalBytes - g.dataOffset) / g.clusterBytes;
    return true;
}

}  // namespace

bool MoveFat32Clusters(const std::string& from, const std::string& to)
{
    tagFat32Geometry source, target;
    if (!ReadGeometry(from, source) || !ReadGeometry(to, target)) return false;
    if (source.clusterBytes != target.clusterBytes) return false;
    const uint64_t clusters = std::min(source.clusters, target.clusters);
    const std::vector<uint8_t> table = ReadFileBytes(from, source.fatOffset, source.fatBytes);
    // Entries 0 and 1 come before cluster 2, so N clusters need N + 2 entries of 4 bytes; 79872
    // clusters move 319496 bytes.
    const uint64_t movedEntryBytes = (clusters + kFirstCluster) * kEntryBytes;
    if (table.size() != source.fatBytes || movedEntryBytes > target.fatBytes) return false;
    // A non-zero entry past the moved range marks a source cluster the target cannot hold, so the
    // move is refused.
    for (uint64_t at = movedEntryBytes; at + kEntryBytes <= table.size(); at += kEntryBytes) {
        if (ondisk::ReadLe32(ondisk::ByteSpan(table), at) != 0) return false;
    }
    const std::vector<uint8_t> moved(table.begin(), table.begin() + movedEntryBytes);
    // Every table copy of the target gets the same entries; target entries past the moved range
    // keep what they held.
    for (uint64_t k = 0; k < target.fatCount; ++k) {
        if (!WriteFileBytes(to, target.fatOffset + k * target.fatBytes, moved)) return false;
    }
    const std::vector<uint8_t> data = ReadFileBytes(from, source.dataOffset, clusters * source.clusterBytes);
    return data.size() == clusters * source.clusterBytes && WriteFileBytes(to, target.dataOffset, data);
}
