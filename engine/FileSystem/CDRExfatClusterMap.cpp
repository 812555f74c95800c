#include "FileSystem/CDRExfatClusterMap.h"

#include "FileSystem/CDRFreeClusterWalker.h"
#include "FileSystemCommon/CDRExfatFatTable.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

uint64_t MapBytes(uint64_t clusterCount)
{
    return (clusterCount + 2 + 7) / 8;
}

}  // namespace

bool CDRExfatClusterMap::FromAllocationBitmap(const std::vector<uint8_t>& disk, uint64_t clusterCount)
{
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        // Bit i on disk is cluster i + 2: every byte lands two bits on.
        std::vector<uint8_t> map(MapBytes(clusterCount) + 1, 0);
        for (size_t k = 0; k < disk.size() && k + 1 < map.size(); ++k) {
            map[k] = static_cast<uint8_t>(map[k] | (disk[k] << 2));
            map[k + 1] = static_cast<uint8_t>(map[k + 1] | (disk[k] >> 6));
        }
        map.pop_back();
        m_fromBitmap = true;
        return Take(map, clusterCount);
    });
}

bool CDRExfatClusterMap::FromFat(CDRExfatFatTable& fat, uint64_t clusterCount)
{
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        std::vector<uint8_t> map(MapBytes(clusterCount), 0xFF);
        for (uint64_t c = 2; c < clusterCount + 2; ++c) {
            uint32_t value = 1;
            // An entry that cannot be read counts as in use.
            if (fat.Entry(c, value) && value == 0) map[c / 8] = static_cast<uint8_t>(map[c / 8] & ~(1u << (c % 8)));
        }
        m_fromBitmap = false;
        return Take(map, clusterCount);
    });
}

bool CDRExfatClusterMap::Take(std::vector<uint8_t>& bytes, uint64_t clusterCount)
{
    bytes[0] |= 0x03;
    for (uint64_t c = clusterCount + 2; c < 8 * bytes.size(); ++c) {
        bytes[c / 8] = static_cast<uint8_t>(bytes[c / 8] | (1u << (c % 8)));
    }
    m_bytes.swap(bytes);
    m_standInBytes = 0;
    return true;
}

void CDRExfatClusterMap::AllFree(uint64_t clusterCount)
{
    Clear();
    m_standInBytes = MapBytes(clusterCount);
}

bool CDRExfatClusterMap::ReadByte(uint64_t index, uint8_t& bits) const
{
    if (index >= ByteCount()) return false;
    bits = IsHeld() ? m_bytes[index] : 0;
    return true;
}

bool CDRExfatClusterMap::IsFree(uint64_t cluster) const
{
    uint8_t bits = 0xFF;
    return ReadByte(cluster / 8, bits) && !((bits >> (cluster % 8)) & 1);
}

bool CDRExfatClusterMap::ReadWord(uint64_t index, uint64_t& bits) const
{
    bits = IsHeld() ? CDRFreeClusterWalker::WordOfBytes(m_bytes, index) : 0;
    return true;
}

void CDRExfatClusterMap::Clear()
{
    std::vector<uint8_t>().swap(m_bytes);
    m_standInBytes = 0;
    m_fromBitmap = false;
}

}  // namespace NORV
