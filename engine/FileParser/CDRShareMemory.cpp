/*
 * Implements a reference-counted window of device bytes. Each window is a buffer plus either a
 * start sector, for contiguous data, or a list of cluster first sectors in buffer order. Offset
 * helpers map buffer positions to device offsets and back. Cut and join helpers either share the
 * window or build a new one that copies the bytes and clusters. Kind 3 windows also carry a
 * free-cluster list and an allocation bitmap, and these follow every cut and join. SetStartSector
 * must come after the list and the geometry are set, because it derives the sector range and
 * builds the sorted index that reverse look-ups use.
 */
#include "FileParser/CDRShareMemory.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "FileParser/CDRWindowBlockPool.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// Rounds up without computing value + unit - 1, so values near the top of uint64_t cannot wrap.
// For example, CeilDiv(10, 4) is 3.
uint64_t CeilDiv(uint64_t value, uint64_t unit) { return value / unit + (value % unit != 0 ? 1 : 0); }

// One bit per cluster of a grid (least significant bit first), each taken
// from `allocatedBit(first sector of the cluster)`.
template <class Lookup>
std::vector<unsigned char> BuildBitmap(uint64_t gridOrigin, uint64_t sectorsPerCluser, uint64_t clusterCount,
                                       Lookup allocatedBit)
{
    // One byte holds eight clusters, rounded up, so 9 clusters need 2 bytes.
    std::vector<unsigned char> bitmap(CeilDiv(clusterCount, 8), 0);
    for (uint64_t c = 0; c < clusterCount; ++c) {
        // For example, cluster 10 sets bit 2 of byte 1.
        if (allocatedBit(gridOrigin + c * sectorsPerCluser)) bitmap[c / 8] |= 1u << (c % 8);
    }
    return bitmap;
}

}  // namespace

CDRShareMemory::CDRShareMemory(int clusterCount, int bufferSize, int bitmapSize, int kind, eBufferFill fill)
    : m_kind(kind)
{
    // Each array that cannot be had is recorded and left empty.
    TarskBased::Guarded(TARSK_HERE, false, [&] {
        // The list starts zeroed, and the caller fills it through GetClusers.
        if (clusterCount > 0) m_clusers.assign(clusterCount, 0);
        return true;
    });
    TarskBased::Guarded(TARSK_HERE, false, [&] {
        // A non-positive size makes no buffer, and m_bufferSize keeps its initial value.
        if (bufferSize <= 0) return false;
        // A block the caller fills whole skips the zeroing: a reused 16 MiB
        // block would otherwise be written twice per window.
        const size_t size = static_cast<size_t>(bufferSize);
        // A Zeroed block comes from calloc and any other block from the pool. FreeBytes hands
        // either one to the pool.
        void* block = fill == eBufferFill::Zeroed ? std::calloc(size, 1) : CDRWindowBlockPool::Instance().Take(size);
        m_buffer = Block(static_cast<unsigned char*>(block), FreeBytes{size});
        // A null block is raised as std::bad_alloc, the same failure the vector assignments can
        // raise.
        if (!m_buffer) throw std::bad_alloc();
        // The size is stored only after the block exists, so m_bufferSize never describes a
        // missing buffer.
        m_bufferSize = bufferSize;
        return true;
    });
    TarskBased::Guarded(TARSK_HERE, false, [&] {
        if (bitmapSize > 0) m_auxBitmap.assign(bitmapSize, 0);
        return true;
    });
}

void CDRShareMemory::FreeBytes::operator()(unsigned char* bytes) const
{
    // The pool receives the size together with the pointer.
    CDRWindowBlockPool::Instance().Give(bytes, size);
}

void* CDRShareMemory::GetInterface(const char* name)
{
    IDRShareMemory* main = this;
    return FindInterface(name, static_cast<CDRReference*>(this), main, {{kIDRShareMemoryInterface, main}});
}

int CDRShareMemory::GetBuffer(void*& buffer)
{
    // The pointer is null when the constructor made no buffer.
    buffer = m_buffer.get();
    return m_bufferSize;
}

// The buffer is fixed at construction, so the arguments are ignored; SetBitmap and SetClusers
// below do the same.
void CDRShareMemory::SetBuffer(void*, int) {}

int CDRShareMemory::GetBitmap(void*& bitmap)
{
    // An empty bitmap yields null rather than data() of an empty vector.
    bitmap = m_auxBitmap.empty() ? nullptr : m_auxBitmap.data();
    return static_cast<int>(m_auxBitmap.size());
}

void CDRShareMemory::SetBitmap(void*, int) {}

int CDRShareMemory::GetClusers(unsigned long long*& clusers)
{
    // Callers write cluster first sectors in place through this pointer. The count is the one
    // fixed at construction.
    clusers = m_clusers.empty() ? nullptr : m_clusers.data();
    return static_cast<int>(m_clusers.size());
}

void CDRShareMemory::SetClusers(unsigned long long*, int) {}

void CDRShareMemory::SetStartSector(unsigned long long sector)
{
    // With a cluster list the argument is ignored. The range runs from the list's first entry to
    // one cluster past its last entry, both taken in list order.
    if (HasClusers()) {
        m_startSector = m_clusers.front();
        m_endSector = m_clusers.back() + static_cast<uint64_t>(m_sectorsPerCluser);
    } else {
        m_startSector = sector;
        // For example, 4097 bytes at 512 bytes per sector span 9 sectors.
        m_endSector = sector + CeilDiv(static_cast<uint64_t>(m_bufferSize), m_bytesPerSector);
    }
    // Built here, after the list is filled, so that look-ups change nothing.
    BuildClusterIndex();
}

void CDRShareMemory::SetSectorsPerCluser(int sectors)
{
    // A non-positive value is ignored, so the divisor already in use is kept.
    if (sectors > 0) m_sectorsPerCluser = sectors;
}

void CDRShareMemory::SetBytesPerSector(int bytes)
{
    if (bytes > 0) m_bytesPerSector = bytes;
}

uint64_t CDRShareMemory::ClusterBytes() const
{
    // The product is taken in 64 bits so it cannot overflow int.
    return static_cast<uint64_t>(m_sectorsPerCluser) * static_cast<uint64_t>(m_bytesPerSector);
}

long long CDRShareMemory::GetSectorFromOffset(int offset, int addend, bool strict)
{
    // The two ints are added as long long so their sum cannot overflow.
    const long long position = static_cast<long long>(offset) + addend;
    if (position < 0) return -1;
    const uint64_t p = static_cast<uint64_t>(position);
    if (HasClusers()) {
        const uint64_t k = ClusterBytes();
        // For example, with 8 sectors of 512 bytes (k = 4096), byte 5000 lies in cluster 1 at
        // m_clusers[1] + 904 / 512, which is sector m_clusers[1] + 1.
        const uint64_t cluster = p / k;
        if (cluster < m_clusers.size()) return static_cast<long long>(m_clusers[cluster] + (p % k) / m_bytesPerSector);
        // The byte just past the last cluster maps to the end sector.
        return cluster == m_clusers.size() && p % k == 0 ? static_cast<long long>(m_endSector) : -1;
    }
    // In strict mode a window with an auxiliary bitmap offers no linear mapping.
    if (strict && !m_auxBitmap.empty()) return -1;
    // For example, start sector 1000 and byte 1536 give sector 1003.
    return static_cast<long long>(m_startSector + p / m_bytesPerSector);
}

long long CDRShareMemory::GetFileOffset(unsigned long long bufferOffset)
{
    // Larger offsets could not pass through the int parameter.
    if (bufferOffset > static_cast<unsigned long long>(INT_MAX)) return -1;
    // Only kind 1 windows ask for the strict mapping.
    const long long sector = GetSectorFromOffset(static_cast<int>(bufferOffset), 0, m_kind == 1);
    if (sector < 0) return -1;
    // Past 2^63 bytes the offset has no signed form: unmapped.
    long long deviceOffset = 0;
    // The device offset is the sector times the sector size plus the byte within the sector. For
    // example, sector 1003, 512-byte sectors and buffer offset 1540 give 1003 * 512 + 4.
    if (__builtin_mul_overflow(sector, static_cast<long long>(m_bytesPerSector), &deviceOffset) ||
        __builtin_add_overflow(deviceOffset, static_cast<long long>(bufferOffset % m_bytesPerSector), &deviceOffset)) {
        return -1;
    }
    return deviceOffset;
}

long long CDRShareMemory::GetBufferSize(unsigned long long deviceOffset)
{
    // Returns the bytes from deviceOffset to the buffer's end, or 0 when the offset falls outside
    // the buffer.
    if (!m_buffer) return 0;
    if (HasClusers()) return ClusterBufferSize(deviceOffset);
    // A kind 1 window with an auxiliary bitmap answers -1, not a size.
    if (!m_auxBitmap.empty() && m_kind == 1) return -1;
    uint64_t base = 0;
    // For example, start 1000, 512-byte sectors and an 8192-byte buffer give base 512000.
    // deviceOffset 514048 is then 2048 bytes in, so 6144 bytes are left.
    if (__builtin_mul_overflow(m_startSector, static_cast<uint64_t>(m_bytesPerSector), &base)) return 0;
    if (deviceOffset < base) return 0;
    const uint64_t distance = deviceOffset - base;
    return distance >= static_cast<uint64_t>(m_bufferSize) ? 0 : m_bufferSize - static_cast<long long>(distance);
}

void CDRShareMemory::BuildClusterIndex()
{
    // If allocation fails, both arrays are cleared. ClusterBufferSize then sees a size mismatch
    // with the list and answers 0.
    const size_t n = m_clusers.size();
    try {
        m_clusterIndex.resize(n);
        m_firstBlockTree.assign(2 * n, INT_MAX);
    } catch (const std::bad_alloc&) {
        m_clusterIndex.clear();
        m_firstBlockTree.clear();
        return;
    }
    // The pairs sort by first sector, and by block index among equal sectors.
    for (size_t i = 0; i < n; ++i) m_clusterIndex[i] = {m_clusers[i], static_cast<int>(i)};
    std::sort(m_clusterIndex.begin(), m_clusterIndex.end());
    // A tree of minimum block indexes over the sorted clusters (leaves at
    // n..2n-1), so that the first block among any run of them is found in
    // O(log n) even when a hostile list makes many clusters overlap.
    for (size_t i = 0; i < n; ++i) m_firstBlockTree[n + i] = m_clusterIndex[i].second;
    // Builds the tree bottom-up, with node i the minimum of nodes 2i and 2i+1 and node 1 the root.
    // Node 0 stays INT_MAX, and for n of 0 or 1 the loop does nothing.
    for (size_t i = n; i > 1;) {
        --i;
        m_firstBlockTree[i] = std::min(m_firstBlockTree[2 * i], m_firstBlockTree[2 * i + 1]);
    }
}

// Returns the smallest block index in the half-open range [from, to) of sorted positions, or
// INT_MAX when it is empty. For example, with n = 4, the range [1, 3) takes leaves 5 and 6 and
// then stops.
int CDRShareMemory::FirstBlock(size_t from, size_t to) const
{
    const size_t n = m_clusterIndex.size();
    int block = INT_MAX;
    for (from += n, to += n; from < to; from /= 2, to /= 2) {
        if (from % 2 == 1) block = std::min(block, m_firstBlockTree[from++]);
        if (to % 2 == 1) block = std::min(block, m_firstBlockTree[--to]);
    }
    return block;
}

long long CDRShareMemory::ClusterBufferSize(unsigned long long deviceOffset) const
{
    if (m_clusterIndex.size() != m_clusers.size()) return 0;  // no memory for the index
    const uint64_t bytesPerSector = static_cast<uint64_t>(m_bytesPerSector);
    const uint64_t sector = deviceOffset / bytesPerSector;
    const uint64_t spc = static_cast<uint64_t>(m_sectorsPerCluser);
    // The clusters that hold the sector start within the spc sectors up to
    // it; the first of them in block order holds the byte's first copy.
    const auto holds = [&](auto cluster) { return sector - cluster->first < spc; };
    // This finds the first cluster starting after the sector, so the one before it is the latest
    // that starts at or before it.
    const auto end = std::upper_bound(m_clusterIndex.begin(), m_clusterIndex.end(), std::make_pair(sector, INT_MAX));
    auto begin = end;
    if (begin == m_clusterIndex.begin() || !holds(begin - 1)) return 0;
    --begin;
    int block = begin->second;
    if (begin != m_clusterIndex.begin() && holds(begin - 1)) {
        // Clusters that overlap or repeat: only a hostile list has them.
        const uint64_t lowest = sector >= spc - 1 ? sector - (spc - 1) : 0;
        begin = std::lower_bound(m_clusterIndex.begin(), begin, std::make_pair(lowest, INT_MIN));
        block = FirstBlock(static_cast<size_t>(begin - m_clusterIndex.begin()),
                           static_cast<size_t>(end - m_clusterIndex.begin()));
    }
    // This is the byte's place inside its cluster. For example, a cluster at 100, sector 103,
    // 512-byte sectors and byte 10 within the sector give 3 * 512 + 10 = 1546. With block 2 and k
    // = 4096 the position is 9738, and a 16384-byte buffer leaves 6646 bytes.
    const uint64_t inCluster = (sector - m_clusers[block]) * bytesPerSector + deviceOffset % bytesPerSector;
    uint64_t position = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(block), ClusterBytes(), &position) ||
        __builtin_add_overflow(position, inCluster, &position)) {
        return 0;
    }
    return position < static_cast<uint64_t>(m_bufferSize) ? m_bufferSize - static_cast<long long>(position) : 0;
}

long long CDRShareMemory::BufferPosition(unsigned long long deviceOffset)
{
    const long long left = GetBufferSize(deviceOffset);
    // The position is the size minus what is left; -1 means the offset is outside the buffer.
    return left > 0 ? m_bufferSize - left : -1;
}

IDRShareMemory* CDRShareMemory::ShareThis()
{
    // The caller receives a reference of its own to this window.
    AddRef();
    return this;
}

CDRShareMemory::Window CDRShareMemory::MakeWindow(int clusterCount, long long bufferSize, int kind) const
{
    // The new buffer's size must fit the constructor's int.
    if (bufferSize <= 0 || bufferSize > INT_MAX) return nullptr;
    Window window;
    try {
        // The catch covers allocating the object itself.
        window = Window::Adopt(new CDRShareMemory(clusterCount, static_cast<int>(bufferSize), 0, kind));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The constructor leaves arrays empty instead of throwing, so their sizes are checked here.
    if (!window->m_buffer || window->m_clusers.size() != static_cast<size_t>(std::max(clusterCount, 0))) {
        return nullptr;
    }
    // The part takes this window's geometry before any caller runs SetStartSector, which depends
    // on it.
    window->m_bytesPerSector = m_bytesPerSector;
    window->m_sectorsPerCluser = m_sectorsPerCluser;
    return window;
}

IDRShareMemory* CDRShareMemory::GetPartiShareMemory(unsigned long long deviceOffset, int length)
{
    if (!m_buffer) return nullptr;
    uint64_t base = 0;
    const bool baseFits = !__builtin_mul_overflow(m_startSector, static_cast<uint64_t>(m_bytesPerSector), &base);
    // A request for exactly this window's range returns this window, shared.
    if (baseFits && deviceOffset == base && length == m_bufferSize) return ShareThis();
    if (length <= 0) return nullptr;
    Window part;
    // Cluster windows other than kind 3 are located through the cluster list. Every other window
    // is located by its distance from the base offset.
    if (HasClusers() && m_kind != 3) {
        // A fragmented window is not contiguous on the device: find the byte through the list.
        const long long position = BufferPosition(deviceOffset);
        if (position < 0) return nullptr;
        part = CutClusters(position, length);
    } else {
        // deviceOffset must lie in [base, base + buffer size).
        if (!baseFits || deviceOffset < base || deviceOffset - base >= static_cast<uint64_t>(m_bufferSize)) {
            return nullptr;
        }
        part = CutSectors(static_cast<long long>(deviceOffset - base), length);
        // A new kind 3 part must also receive the free-cluster data, or the request fails.
        if (part && part.Get() != this && m_kind == 3 && !CarryFreeDataInto(*part)) return nullptr;
    }
    // Detach hands the part's reference to the caller.
    return part.Detach();
}

CDRShareMemory::Window CDRShareMemory::CutClusters(long long position, int length)
{
    const uint64_t k = ClusterBytes();
    const uint64_t p = static_cast<uint64_t>(position);
    const uint64_t first = p / k;
    // Counts the clusters that cover [p, p + length). For example, with k = 4096, p = 5000 and
    // length 4000, first is 1 and count is CeilDiv(904 + 4000, 4096) = 2.
    const uint64_t count = CeilDiv(p % k + static_cast<uint64_t>(length), k);
    const uint64_t held = m_clusers.size();
    // The clusters must exist in the list and lie whole inside the buffer.
    if (first + count > held || (first + count) * k > static_cast<uint64_t>(m_bufferSize)) return nullptr;
    // A request that covers every cluster from the start shares this window.
    if (count == held && p < k && count * k == static_cast<uint64_t>(m_bufferSize)) return Window::Share(this);
    Window part = MakeWindow(static_cast<int>(count), static_cast<long long>(count * k), 1);
    if (!part) return nullptr;
    std::memcpy(part->m_buffer.get(), m_buffer.get() + first * k, count * k);
    std::copy_n(m_clusers.begin() + static_cast<long>(first), count, part->m_clusers.begin());
    // This runs after the list is copied, so the part's range and index come from its own
    // clusters.
    part->SetStartSector(m_clusers[first]);
    return part;
}

CDRShareMemory::Window CDRShareMemory::CutSectors(long long position, int length)
{
    const uint64_t bytesPerSector = static_cast<uint64_t>(m_bytesPerSector);
    const uint64_t p = static_cast<uint64_t>(position);
    const uint64_t first = p / bytesPerSector;
    // For example, with 512-byte sectors, p = 700 and length 1000, first is 1 and count is
    // CeilDiv(188 + 1000, 512) = 3.
    const uint64_t count = CeilDiv(p % bytesPerSector + static_cast<uint64_t>(length), bytesPerSector);
    if (m_endSector <= m_startSector || first >= m_endSector - m_startSector) return nullptr;
    if ((first + count) * bytesPerSector > static_cast<uint64_t>(m_bufferSize)) return nullptr;
    // Starting in sector 0 and covering the whole range and buffer means the part is this window,
    // so it is shared.
    if (m_startSector + count == m_endSector && p < bytesPerSector &&
        count * bytesPerSector == static_cast<uint64_t>(m_bufferSize)) {
        return Window::Share(this);
    }
    // The part keeps this window's kind, so a kind 3 part is still kind 3 when its free data is
    // carried over.
    Window part = MakeWindow(0, static_cast<long long>(count * bytesPerSector), m_kind);
    if (!part) return nullptr;
    part->SetStartSector(m_startSector + first);
    std::memcpy(part->m_buffer.get(), m_buffer.get() + first * bytesPerSector, count * bytesPerSector);
    return part;
}

IDRShareMemory* CDRShareMemory::GetFreeShareMemory(unsigned long long* clusers, int count)
{
    // A kind 3 window ignores the arguments and cuts out its own free clusters.
    if (m_kind == 3) return GetFreeClustersWindow(m_freeClusers.data(), static_cast<int>(m_freeClusers.size()));
    if (!clusers || count <= 0) return nullptr;
    // A kind 0 window copies the listed clusters out one by one.
    if (m_kind == 0) return GetFreeClustersWindow(clusers, count);
    if (m_kind != 1) return nullptr;
    // A kind 1 list with the same count and the same first and last clusters as this window
    // returns this window, shared.
    if (m_clusers.size() == static_cast<size_t>(count) && m_clusers.front() == clusers[0] &&
        m_clusers.back() == clusers[count - 1]) {
        return ShareThis();
    }
    uint64_t length = 0;
    uint64_t deviceOffset = 0;
    // Otherwise the clusters are taken as one run from the first cluster's byte offset, count * k
    // bytes long, and cut by offset.
    if (__builtin_mul_overflow(static_cast<uint64_t>(count), ClusterBytes(), &length) || length > INT_MAX ||
        __builtin_mul_overflow(clusers[0], static_cast<uint64_t>(m_bytesPerSector), &deviceOffset)) {
        return nullptr;
    }
    return GetPartiShareMemory(deviceOffset, static_cast<int>(length));
}

IDRShareMemory* CDRShareMemory::GetFreeClustersWindow(const unsigned long long* clusers, int count)
{
    if (!m_buffer || !clusers || count <= 0) return nullptr;
    const uint64_t k = ClusterBytes();
    const uint64_t bytesPerSector = static_cast<uint64_t>(m_bytesPerSector);
    const uint64_t size = static_cast<uint64_t>(m_bufferSize);
    uint64_t length = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(count), k, &length) || length > INT_MAX) return nullptr;
    // Every cluster, not only the first and the last, must lie whole in the buffer.
    for (int i = 0; i < count; ++i) {
        // sectors <= (size - k) / bytesPerSector keeps the whole cluster inside the buffer without
        // overflowing. For example, with size 16384, k 4096 and 512-byte sectors, a cluster may
        // start at most 24 sectors in.
        if (clusers[i] < m_startSector || k > size) return nullptr;
        const uint64_t sectors = clusers[i] - m_startSector;
        if (sectors > (size - k) / bytesPerSector) return nullptr;
    }
    Window part = MakeWindow(count, static_cast<long long>(length), 1);
    if (!part) return nullptr;
    for (int i = 0; i < count; ++i) {
        part->m_clusers[i] = clusers[i];
        // Cluster i goes to slot i, in the caller's order and not sorted.
        std::memcpy(part->m_buffer.get() + i * k, m_buffer.get() + (clusers[i] - m_startSector) * bytesPerSector, k);
    }
    // This runs after the list is filled, as SetStartSector requires.
    part->SetStartSector(clusers[0]);
    return part.Detach();
}

IDRShareMemory* CDRShareMemory::AddShareMemory(IDRShareMemory* other, bool order)
{
    void* otherBuffer = nullptr;
    // The other window must expose a non-empty buffer.
    if (!other || !m_buffer || other->GetBuffer(otherBuffer) <= 0 || !otherBuffer) return nullptr;
    if (m_kind == 3) return JoinWithFreeData(other, order);
    // With order set, the window that starts lower goes first.
    if (order && other->GetStartSector() < m_startSector) return Join(other, this);
    return Join(this, other);
}

IDRShareMemory* CDRShareMemory::Join(IDRShareMemory* first, IDRShareMemory* second)
{
    void* bytes[2] = {};
    unsigned long long* lists[2] = {};
    IDRShareMemory* parts[2] = {first, second};
    long long sizes[2] = {};
    int counts[2] = {};
    for (int i = 0; i < 2; ++i) {
        sizes[i] = parts[i]->GetBuffer(bytes[i]);
        counts[i] = parts[i]->GetClusers(lists[i]);
    }
    // The sum is taken in long long and must still fit int.
    const long long total = sizes[0] + sizes[1];
    if (total > INT_MAX) return nullptr;
    std::vector<unsigned long long> joined;
    try {
        // If either part has a cluster list, the result is a cluster window. Otherwise it stays
        // contiguous with an empty list.
        if (counts[0] > 0 || counts[1] > 0) {
            // A contiguous part joins a cluster window as clusters of its own.
            const uint64_t k = ClusterBytes();
            for (int i = 0; i < 2; ++i) {
                if (counts[i] > 0) {
                    joined.insert(joined.end(), lists[i], lists[i] + counts[i]);
                    continue;
                }
                const uint64_t start = parts[i]->GetStartSector();
                // A contiguous part becomes one cluster per k bytes, rounded up, stepping from its
                // start sector. For example, 10000 bytes with k = 4096 give start, start + spc and
                // start + 2 spc.
                for (uint64_t c = 0; c < CeilDiv(static_cast<uint64_t>(sizes[i]), k); ++c) {
                    joined.push_back(start + c * static_cast<uint64_t>(m_sectorsPerCluser));
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (joined.size() > INT_MAX) return nullptr;
    // The result is kind 1 with clusters and kind 0 without.
    Window window = MakeWindow(static_cast<int>(joined.size()), total, joined.empty() ? 0 : 1);
    if (!window) return nullptr;
    std::copy(joined.begin(), joined.end(), window->m_clusers.begin());
    std::memcpy(window->m_buffer.get(), bytes[0], static_cast<size_t>(sizes[0]));
    std::memcpy(window->m_buffer.get() + sizes[0], bytes[1], static_cast<size_t>(sizes[1]));
    // This comes last, so a cluster result sees its complete list and a contiguous result starts
    // at the first part's sector.
    window->SetStartSector(first->GetStartSector());
    return window.Detach();
}

IDRShareMemory* CDRShareMemory::JoinWithFreeData(IDRShareMemory* other, bool order)
{
    // Only another kind 3 window of this class can be joined.
    CDRShareMemory* next = dynamic_cast<CDRShareMemory*>(other);
    if (!next || next->m_kind != 3) return nullptr;
    // Calling back with order cleared puts the lower window first and cannot recurse again.
    if (order && next->m_startSector < m_startSector) return next->AddShareMemory(this, false);
    const long long total = static_cast<long long>(m_bufferSize) + next->m_bufferSize;
    Window window = MakeWindow(0, total, 3);
    if (!window) return nullptr;
    // The start is set first, so the joined range, computed from the total size, is in place
    // before the free data is carried over.
    window->SetStartSector(m_startSector);
    std::memcpy(window->m_buffer.get(), m_buffer.get(), static_cast<size_t>(m_bufferSize));
    std::memcpy(window->m_buffer.get() + m_bufferSize, next->m_buffer.get(), static_cast<size_t>(next->m_bufferSize));
    // If the free data cannot be carried over, the join fails.
    if (!CarryJoinedFreeDataInto(*window, *next)) return nullptr;
    return window.Detach();
}

int CDRShareMemory::GetHaveParser(unsigned long long bufferOffset)
{
    // The marks hold one bit per buffer sector and are created by the first SetHaveParser call.
    // Until then, and outside the buffer, the answer is 0.
    if (m_parserMarks.empty() || bufferOffset >= static_cast<unsigned long long>(m_bufferSize)) return 0;
    const uint64_t sector = bufferOffset / static_cast<uint64_t>(m_bytesPerSector);
    if (sector / 8 >= m_parserMarks.size()) return 0;
    return (m_parserMarks[sector / 8] >> (sector % 8)) & 1;
}

void CDRShareMemory::SetHaveParser(unsigned long long bufferOffset)
{
    if (m_parserMarks.empty()) {
        // The marks cover every buffer sector. For example, 8192 bytes at 512 per sector give 16
        // sectors, or 2 bytes.
        const uint64_t sectors = CeilDiv(static_cast<uint64_t>(m_bufferSize), m_bytesPerSector);
        try {
            m_parserMarks.assign(CeilDiv(sectors, 8), 0);
        } catch (const std::bad_alloc&) {
            // Without memory no mark is kept, and GetHaveParser keeps answering 0.
            return;
        }
    }
    if (bufferOffset >= static_cast<unsigned long long>(m_bufferSize)) return;
    const uint64_t sector = bufferOffset / static_cast<uint64_t>(m_bytesPerSector);
    if (sector / 8 < m_parserMarks.size()) m_parserMarks[sector / 8] |= static_cast<unsigned char>(1u << (sector % 8));
}

void CDRShareMemory::SetFreeClustersBitmap(const unsigned long long* clusers, long long count,
                                           const unsigned char* bitmap, long long size, int bit)
{
    // Only kind 3 windows take free data. bit is the first cluster's bit within the first byte, 0
    // to 7.
    if (m_kind != 3 || !clusers || !bitmap || bit < 0 || bit > 7 || count < 0 || size < 0) return;
    try {
        // The vectors are built before the call, so an allocation failure leaves the previous free
        // data untouched.
        StoreFreeData(std::vector<unsigned long long>(clusers, clusers + count),
                      std::vector<unsigned char>(bitmap, bitmap + size), bit, 0);
    } catch (const std::bad_alloc&) {
    }
}

void CDRShareMemory::StoreFreeData(std::vector<unsigned long long> clusers, std::vector<unsigned char> bitmap, int bit,
                                   uint64_t gridOffsetSectors)
{
    m_freeClusers = std::move(clusers);
    m_freeBitmap = std::move(bitmap);
    m_freeBitOffset = bit;
    m_gridOffsetSectors = gridOffsetSectors;
}

void CDRShareMemory::GetFreeClustersBitmap(unsigned long long*& clusers, long long& count, unsigned char*& bitmap,
                                           long long& size, int& bit)
{
    // The pointers point into this window's vectors and remain valid until the free data is stored
    // again.
    clusers = m_freeClusers.empty() ? nullptr : m_freeClusers.data();
    count = static_cast<long long>(m_freeClusers.size());
    bitmap = m_freeBitmap.empty() ? nullptr : m_freeBitmap.data();
    size = static_cast<long long>(m_freeBitmap.size());
    bit = m_freeBitOffset;
}

int CDRShareMemory::AllocatedBit(uint64_t clusterFirstSector) const
{
    if (m_freeBitmap.empty() || clusterFirstSector < GridOrigin()) return 0;
    // Counts clusters from the grid origin and adds the bit offset. For example, origin 1000, 8
    // sectors per cluster, offset 3 and a cluster at 1016 give bit 5 of byte 0.
    const uint64_t index = (clusterFirstSector - GridOrigin()) / static_cast<uint64_t>(m_sectorsPerCluser) +
                           static_cast<uint64_t>(m_freeBitOffset);
    if (index / 8 >= m_freeBitmap.size()) return 0;
    return (m_freeBitmap[index / 8] >> (index % 8)) & 1;
}

bool CDRShareMemory::IsFreeCluser(long long deviceOffset)
{
    // Other kinds, and offsets outside the window's range, count as free.
    if (m_kind != 3 || deviceOffset < 0) return true;
    const uint64_t sector = static_cast<uint64_t>(deviceOffset) / static_cast<uint64_t>(m_bytesPerSector);
    if (sector < m_startSector || sector >= m_endSector) return true;
    // The bitmap marks allocated clusters; a cluster it does not cover counts as free.
    return AllocatedBit(sector) == 0;
}

bool CDRShareMemory::CarryFreeDataInto(CDRShareMemory& part) const noexcept
try {
    const uint64_t spc = static_cast<uint64_t>(m_sectorsPerCluser);
    const uint64_t start = part.m_startSector;
    const uint64_t sectors = part.m_endSector - start;
    std::vector<unsigned long long> clusers;
    for (unsigned long long first : m_freeClusers) {
        // A free cluster is kept only if it lies whole inside the part. For example, in a part
        // covering sectors 1000 to 1024 with 8 sectors per cluster, 1016 is kept and 1020 is
        // dropped.
        if (first >= start && first - start < sectors && sectors - (first - start) >= spc) clusers.push_back(first);
    }
    // The part keeps this window's cluster grid, so its bits line up with ours.
    const uint64_t gridOffset = (start - GridOrigin()) % spc;
    std::vector<unsigned char> bitmap;
    if (!m_freeBitmap.empty()) {
        // The bitmap starts at the grid-aligned sector below the part and covers the part rounded
        // up to clusters. For example, grid offset 3 over 20 sectors with 8 per cluster gives 3
        // clusters.
        bitmap = BuildBitmap(start - gridOffset, spc, CeilDiv(sectors + gridOffset, spc),
                             [this](uint64_t sector) { return AllocatedBit(sector); });
    }
    // The bit offset is reset to 0 and the grid offset recorded, so AllocatedBit on the part reads
    // the same clusters.
    part.StoreFreeData(std::move(clusers), std::move(bitmap), 0, gridOffset);
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

bool CDRShareMemory::CarryJoinedFreeDataInto(CDRShareMemory& joined, const CDRShareMemory& other) const noexcept
try {
    std::vector<unsigned long long> clusers;
    for (unsigned long long first : m_freeClusers) {
        // This keeps this window's free clusters that start before the other window, then appends
        // all of the other's.
        if (first < other.m_startSector) clusers.push_back(first);
    }
    clusers.insert(clusers.end(), other.m_freeClusers.begin(), other.m_freeClusers.end());
    const uint64_t spc = static_cast<uint64_t>(m_sectorsPerCluser);
    std::vector<unsigned char> bitmap;
    if (!m_freeBitmap.empty() || !other.m_freeBitmap.empty()) {
        const uint64_t origin = GridOrigin();
        // The bitmap runs from this window's grid origin to the joined end. Sectors below this
        // window's end read this window's bits, and the rest read the other's.
        bitmap = BuildBitmap(origin, spc, CeilDiv(joined.m_endSector - origin, spc), [&](uint64_t sector) {
            return sector < m_endSector ? AllocatedBit(sector) : other.AllocatedBit(sector);
        });
    }
    // The joined window keeps this window's grid offset, since its bitmap starts at this window's
    // grid origin.
    joined.StoreFreeData(std::move(clusers), std::move(bitmap), 0, m_gridOffsetSectors);
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

void CDRShareMemory::SetDevice(IDRUnknown* device)
{
    // A null device or the device already held changes nothing.
    if (!device || device == m_device.Get()) return;
    m_device = CDRRefPtr<IDRUnknown>::Share(device);
}

IDRUnknown* CDRShareMemory::GetDevice() { return CDRRefPtr<IDRUnknown>(m_device).Detach(); }

IDRShareMemory* CreateShareMemory(int clusterCount, int bufferSize, int bitmapSize, int kind)
{
    // The object returned may still lack arrays it could not allocate. GetBuffer then reports no
    // buffer.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRShareMemory*>(nullptr), [&]() -> IDRShareMemory* {
        return new CDRShareMemory(clusterCount, bufferSize, bitmapSize, kind);
    });
}

IDRShareMemory* CreateShareMemoryFilledByCaller(int bufferSize, int kind)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRShareMemory*>(nullptr), [&]() -> IDRShareMemory* {
        // The buffer comes from the pool unzeroed, with no cluster list or bitmap, and the caller
        // must fill it before it is read.
        return new CDRShareMemory(0, bufferSize, 0, kind, CDRShareMemory::eBufferFill::ByCaller);
    });
}

}  // namespace NORV
