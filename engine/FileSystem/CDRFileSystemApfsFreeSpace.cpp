// Free space of an APFS volume: free clusters from the space manager, read
// windows over them, and offsets and distances counted over free clusters
// only, walked by CDRFreeClusterWalker. Every walk is bounded by the
// volume's cluster count or by the range it was asked for.
#include <algorithm>
#include <climits>
#include <optional>

#include "FileParser/IDRShareMemory.h"
#include "FileSystem/CDRFileSystemApfs.h"
#include "FileSystem/CDRFreeClusterWalker.h"
#include "FileSystem/IDRClusterBitmap.h"
#include "FileSystemCommon/CDRSectorRuns.h"

namespace NORV {

namespace {

bool IsSectorMultiple(int bytesPerSector) { return bytesPerSector > 0 && bytesPerSector % 512 == 0; }

// The space manager's allocation as words for CDRFreeClusterWalker, from
// block 0 up to `end`, which each walk sets to the bound it always had. A
// block the space manager cannot tell, or any block without one, is free.
class CSpaceManagerBits : public IDRClusterBitmap {
public:
    CSpaceManagerBits(IDRApfsSpaceManager* manager, uint64_t end) : m_manager(manager), m_end(end) {}

    uint64_t Origin() const override { return 0; }
    uint64_t EndCluster() const override { return m_end; }
    bool ReadWord(uint64_t index, uint64_t& bits) const override
    {
        bits = 0;
        if (!m_manager) return true;
        for (uint64_t k = 0; k < kWordBlocks; ++k) {
            const uint64_t block = index * kWordBlocks + k;
            if (block >= m_end) break;
            if (block <= static_cast<uint64_t>(LLONG_MAX) && !m_manager->IsBlockFree(static_cast<int64_t>(block)))
                bits |= 1ull << k;
        }
        return true;
    }

private:
    static constexpr uint64_t kWordBlocks = 64;

    IDRApfsSpaceManager* m_manager;
    uint64_t m_end;
};

}  // namespace

long long CDRFileSystemApfs::AppendFreeClusters(uint64_t first, uint64_t stop, uint64_t need,
                                                std::vector<unsigned long long>& out)
{
    const std::optional<uint64_t> found =
        CDRFreeClusterWalker::ForEachFree(CSpaceManagerBits(m_spaceManager.Get(), stop), first, stop, need,
                                          [&](uint64_t cluster) { out.push_back(GetSectorOfFirstCluser(cluster)); });
    return found ? static_cast<long long>(*found) : -1;
}

long long CDRFileSystemApfs::GetFreeClusers(unsigned long long begin, unsigned long long end,
                                            unsigned long long* sectors, int max)
{
    if (!Usable() || !sectors || begin < StartByte() || end > EndByte() || end < begin) return -1;
    std::vector<unsigned long long> list;
    const uint64_t first = (begin - StartByte()) / m_blockBytes;
    const uint64_t stop = (end - StartByte() + m_blockBytes - 1) / m_blockBytes;
    AppendFreeClusters(first, stop, static_cast<uint64_t>(std::max(max, 0)), list);
    std::copy(list.begin(), list.end(), sectors);
    return static_cast<long long>(list.size());
}

long long CDRFileSystemApfs::GetFreeClusersEx(unsigned long long begin, unsigned long long end,
                                              std::vector<unsigned long long>& sectors)
{
    if (!Usable() || begin < StartByte() || end > EndByte() || end < begin) return -1;
    const uint64_t first = (begin - StartByte()) / m_blockBytes;
    const uint64_t stop = (end - StartByte() + m_blockBytes - 1) / m_blockBytes;
    AppendFreeClusters(first, stop, ~0ull, sectors);
    return static_cast<long long>(sectors.size());
}

long long CDRFileSystemApfs::GetFreeClusers(unsigned long long offset, long long length,
                                            std::vector<unsigned long long>& sectors)
{
    if (!Usable() || length <= 0 || offset < StartByte() || offset >= EndByte()) return -1;
    const uint64_t inCluster = (offset - StartByte()) % m_blockBytes;
    const uint64_t need = (static_cast<uint64_t>(length) + inCluster + m_blockBytes - 1) / m_blockBytes;
    return AppendFreeClusters((offset - StartByte()) / m_blockBytes, ClusterCount(), need, sectors);
}

unsigned long long CDRFileSystemApfs::GetNextCluserFree(unsigned long long cluster)
{
    if (!Usable()) return ~0ull;
    // After the cluster first, then from the volume's start up to it.
    const uint64_t count = ClusterCount();
    const CSpaceManagerBits bits(m_spaceManager.Get(), count);
    unsigned long long found = ~0ull;
    const auto take = [&](uint64_t free) { found = free; };
    if (cluster + 1 != 0) CDRFreeClusterWalker::ForEachFree(bits, cluster + 1, count, 1, take);
    if (found == ~0ull) CDRFreeClusterWalker::ForEachFree(bits, 0, cluster < count ? cluster + 1 : count, 1, take);
    return found;
}

long long CDRFileSystemApfs::Clusers2ContinueSectors(std::vector<unsigned long long>& sectors,
                                                     std::vector<tagSECTOR_OR_CLUSER_NODE>& runs)
{
    runs = CDRSectorRuns::FromClusterStarts(sectors, static_cast<uint64_t>(GetSectorsPerCluser()));
    sectors.clear();
    return static_cast<long long>(runs.size());
}

IDRShareMemory* CDRFileSystemApfs::GetShareMemory(unsigned long long offset, int length, int type)
{
    if (!Usable() || length <= 0) return nullptr;
    // No caller asks for free-cluster data (kind 3): such a window is a plain one.
    if (type == 1) return FreeClusterWindow(offset, length);
    return ReadPlainWindow(offset, length, type, GetSectorsPerCluser());
}

IDRShareMemory* CDRFileSystemApfs::FreeClusterWindow(unsigned long long offset, int length)
{
    if (offset < StartByte() || offset >= EndByte()) return nullptr;
    const uint64_t inCluster = (offset - StartByte()) % m_blockBytes;
    const uint64_t count = (inCluster + static_cast<uint64_t>(length) + m_blockBytes - 1) / m_blockBytes;
    return ReadFreeClusterWindow(
        offset, length, count, GetSectorsPerCluser(),
        [&](std::vector<unsigned long long>& list) { return GetFreeClusers(offset, length, list); });
}

long long CDRFileSystemApfs::GetOffsetEnd(unsigned long long offset, long long length, int mode)
{
    if (!m_container || length < 0 || offset == ~0ull || !IsSectorMultiple(m_bytesPerSector) || m_blockBytes == 0)
        return -1;
    const unsigned long long sector = offset / static_cast<unsigned long long>(m_bytesPerSector);
    if (sector < m_startSector || sector >= m_endSector) return -1;
    if (length == 0) return static_cast<long long>(offset);
    if (mode == 0) return static_cast<long long>(offset + static_cast<unsigned long long>(length));
    // A free first cluster is taken from `offset` on; the walker counts it whole.
    const uint64_t first = (offset - StartByte()) / m_blockBytes;
    const uint64_t count = ClusterCount();
    const uint64_t skipped = first < count && IsCluserFree(first) ? (offset - StartByte()) % m_blockBytes : 0;
    const std::optional<CDRFreeClusterWalker::tagRunEnd> end = CDRFreeClusterWalker::FindRunEnd(
        CSpaceManagerBits(m_spaceManager.Get(), count), first, static_cast<uint64_t>(length) + skipped, m_blockBytes);
    return end ? static_cast<long long>(StartByte() + end->cluster * m_blockBytes + end->bytesInCluster) : -1;
}

long long CDRFileSystemApfs::GetDistance(unsigned long long begin, unsigned long long end, int mode)
{
    if (!m_container || begin == ~0ull || begin < StartByte() || end == ~0ull) return -1;
    const unsigned long long cut = std::min<unsigned long long>(end, EndByte());
    if (cut < begin) return -1;
    if (mode == 0) return static_cast<long long>(cut - begin);
    if (!IsSectorMultiple(m_bytesPerSector) || m_blockBytes == 0 || begin >= EndByte()) return -1;
    if (cut == begin) return 0;
    const uint64_t first = (begin - StartByte()) / m_blockBytes;
    // The last cluster is the one holding the byte before the cut end.
    const uint64_t last = (cut - 1 - StartByte()) / m_blockBytes;
    if (first == last) return static_cast<long long>(cut - begin);
    // The walker counts the first cluster whole; a free one counts from `begin` on.
    const std::optional<uint64_t> total = CDRFreeClusterWalker::CountFreeBytes(
        CSpaceManagerBits(m_spaceManager.Get(), last + 1), first, (cut - StartByte()) / m_blockBytes,
        (cut - StartByte()) % m_blockBytes, m_blockBytes);
    if (!total) return -1;
    const uint64_t skipped = IsCluserFree(first) ? (begin - StartByte()) % m_blockBytes : 0;
    return static_cast<long long>(*total - skipped);
}

}  // namespace NORV
