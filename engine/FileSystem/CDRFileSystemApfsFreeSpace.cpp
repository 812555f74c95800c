// Free space of an APFS volume: free clusters from the space manager, read
// windows over them, and offsets and distances counted over free clusters
// only. Every walk is bounded by the volume's cluster count.
#include <algorithm>
#include <climits>

#include "FileParser/IDRShareMemory.h"
#include "FileSystem/CDRFileSystemApfs.h"
#include "FileSystemCommon/CDRSectorRuns.h"

namespace NORV {

namespace {

// A free-space window's stream caches at most this much.
constexpr long long kMaxWindowCacheBytes = 4 * 1024 * 1024;

bool IsSectorMultiple(int bytesPerSector) { return bytesPerSector > 0 && bytesPerSector % 512 == 0; }

}  // namespace

long long CDRFileSystemApfs::AppendFreeClusters(uint64_t first, uint64_t stop, uint64_t need,
                                                std::vector<unsigned long long>& out)
{
    long long found = 0;
    for (uint64_t c = first; c < stop && static_cast<uint64_t>(found) < need; ++c) {
        if (!IsCluserFree(c)) continue;
        out.push_back(GetSectorOfFirstCluser(c));
        ++found;
    }
    return found;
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
    const uint64_t count = ClusterCount();
    for (uint64_t c = cluster + 1; c > cluster && c < count; ++c)
        if (IsCluserFree(c)) return c;
    for (uint64_t c = 0; c <= cluster && c < count; ++c)
        if (IsCluserFree(c)) return c;
    return ~0ull;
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
    if (count > INT_MAX) return nullptr;
    CDRRefPtr<IDRShareMemory> window =
        CDRRefPtr<IDRShareMemory>::Adopt(CreateShareMemory(static_cast<int>(count), length, 0, 1));
    if (!window) return nullptr;
    unsigned long long* clusters = nullptr;
    void* buffer = nullptr;
    window->GetClusers(clusters);
    window->GetBuffer(buffer);
    if (!clusters || !buffer) return nullptr;
    std::vector<unsigned long long> list;
    if (GetFreeClusers(offset, length, list) <= 0) return nullptr;
    list.resize(std::min<size_t>(list.size(), static_cast<size_t>(count)));
    std::copy(list.begin(), list.end(), clusters);
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
    Clusers2ContinueSectors(list, runs);
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(StreamOfRuns(runs, 0));
    if (!stream) return nullptr;
    stream->SetTmpBufferSize(static_cast<int>(std::min(stream->GetSize(), kMaxWindowCacheBytes)));
    const long long readable = std::min<long long>(stream->GetSize(), length);
    stream->Read(0, buffer, static_cast<unsigned int>(readable));
    window->SetBytesPerSector(m_bytesPerSector);
    window->SetSectorsPerCluser(GetSectorsPerCluser());
    window->SetStartSector(offset / static_cast<unsigned long long>(m_bytesPerSector));
    return window.Detach();
}

long long CDRFileSystemApfs::GetOffsetEnd(unsigned long long offset, long long length, int mode)
{
    if (!m_container || length < 0 || offset == ~0ull || !IsSectorMultiple(m_bytesPerSector) || m_blockBytes == 0)
        return -1;
    const unsigned long long sector = offset / static_cast<unsigned long long>(m_bytesPerSector);
    if (sector < m_startSector || sector >= m_endSector) return -1;
    if (length == 0) return static_cast<long long>(offset);
    if (mode == 0) return static_cast<long long>(offset + static_cast<unsigned long long>(length));
    uint64_t left = static_cast<uint64_t>(length);
    const uint64_t first = (offset - StartByte()) / m_blockBytes;
    const uint64_t count = ClusterCount();
    for (uint64_t c = first; c < count; ++c) {
        if (!IsCluserFree(c)) continue;
        const uint64_t clusterStart = StartByte() + c * m_blockBytes;
        const uint64_t from = c == first ? offset : clusterStart;
        const uint64_t take = std::min(left, clusterStart + m_blockBytes - from);
        if (take == left) return static_cast<long long>(from + take);
        left -= take;
    }
    return -1;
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
    uint64_t total = 0;
    for (uint64_t c = first; c <= last; ++c) {
        if (!IsCluserFree(c)) continue;
        const uint64_t clusterStart = StartByte() + c * m_blockBytes;
        const uint64_t from = std::max<uint64_t>(begin, clusterStart);
        const uint64_t to = std::min<uint64_t>(cut, clusterStart + m_blockBytes);
        total += to - from;
    }
    return static_cast<long long>(total);
}

}  // namespace NORV
