/*
 * Reads a file's data from a list of clusters on a device. The constructor keeps the list in the
 * given order and also in a sorted, de-duplicated disk order. Reads walk the list ReadOrder
 * returns, while GetSector maps offsets through disk order. Read goes either straight to
 * ReadClusers or through the temp buffer, which fills itself through DeviceFiller. Read, SetSize
 * and the temp-buffer calls hold m_pStreamLock.
 */
#include "FileSystemCommon/CDRCluserIndexStream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/XMutex.h"

namespace NORV {

CDRCluserIndexStream::CDRCluserIndexStream(IDRUnknown* device, const unsigned long long* clusers, long long count,
                                           int sectorsPerCluser, bool listOrder)
    : m_reader(device, CDRSectorReader::QueryBytesPerSector(device)),
      m_sectorsPerCluser(sectorsPerCluser > 0 ? static_cast<uint64_t>(sectorsPerCluser) : 0),
      m_cluserBytes(m_sectorsPerCluser * m_reader.GetBytesPerSector()),
      m_listOrder(listOrder),
      m_pStreamLock(init_critical(), delete_critical)
{
    TARSK_CHECK(m_pStreamLock);
    // Temp buffer sizes are ints counted in whole clusters.
    if (sectorsPerCluser <= 0 || m_cluserBytes > INT_MAX) {
        TARSK_THROW(TarskBased::kErrGeneral, ("bad sectors per cluster " + std::to_string(sectorsPerCluser)).c_str());
    }
    // With no clusters, the stream keeps its default size and lists.
    if (!clusers || count < 1) return;
    uint64_t sectors = 0;
    // If count times sectors per cluster overflows, the product saturates at UINT64_MAX before
    // SizeOf turns it into bytes.
    if (__builtin_mul_overflow(static_cast<uint64_t>(count), m_sectorsPerCluser, &sectors)) sectors = UINT64_MAX;
    m_size = CDRSectorReader::SizeOf(sectors, m_reader.GetBytesPerSector());
    m_listOrderClusers.assign(clusers, clusers + count);
    m_diskOrderClusers = m_listOrderClusers;
    // Sorting compares values as signed, so a value with the top bit set sorts before small ones.
    auto signedLess = [](uint64_t a, uint64_t b) { return static_cast<int64_t>(a) < static_cast<int64_t>(b); };
    std::sort(m_diskOrderClusers.begin(), m_diskOrderClusers.end(), signedLess);
    // Removing duplicates after sorting can leave disk order shorter than list order.
    m_diskOrderClusers.erase(std::unique(m_diskOrderClusers.begin(), m_diskOrderClusers.end()),
                             m_diskOrderClusers.end());
}

bool CDRCluserIndexStream::SetSize(long long size)
{
    CCriticalAutoLock lock(m_pStreamLock.get());
    if (size < 0) return false;
    m_size = size;
    return true;
}

bool CDRCluserIndexStream::ReadClusers(uint64_t offset, uint8_t* dest, uint64_t length)
{
    const std::vector<uint64_t>& order = ReadOrder();
    // For example, with 4096-byte clusters, offset 10000 lands in entry 2 at byte 1808.
    uint64_t index = offset / m_cluserBytes;
    uint64_t inCluser = offset % m_cluserBytes;
    while (length > 0 && index < order.size()) {
        // Clusters that follow each other on the device become one read.
        const uint64_t needed = (inCluser + length + m_cluserBytes - 1) / m_cluserBytes;
        uint64_t run = 1;
        // Entries join one read only while each value is greater than the last by exactly the
        // sectors per cluster.
        while (run < needed && index + run < order.size() && order[index + run] > order[index + run - 1] &&
               order[index + run] - order[index + run - 1] == m_sectorsPerCluser) {
            ++run;
        }
        // Bytes served are the run's bytes minus the offset into its first cluster, capped by what
        // is still wanted.
        const uint64_t served = std::min(run * m_cluserBytes - inCluser, length);
        // A failed device read fails the whole request, even if some bytes were already copied.
        if (!m_reader.Read(order[index], inCluser, dest, served)) return false;
        dest += served;
        length -= served;
        index += run;
        inCluser = 0;
    }
    // Past the last cluster (the size was raised, or repeated clusters in disk order): zeros.
    std::memset(dest, 0, length);
    return true;
}

CDRTmpBuffer::Filler CDRCluserIndexStream::DeviceFiller()
{
    return [this](uint64_t offset, uint8_t* dest, uint64_t length) { return ReadClusers(offset, dest, length); };
}

int CDRCluserIndexStream::Read(long long offset, void* buffer, unsigned int length)
{
    CCriticalAutoLock lock(m_pStreamLock.get());
    // The size is read once under the lock, so the bounds check and the buffered read both use the
    // same value.
    const long long size = m_size;
    if (!buffer || !InBounds(offset, length, size)) return -1;
    if (length == 0) return 0;
    uint8_t* dest = static_cast<uint8_t*>(buffer);
    const uint64_t from = static_cast<uint64_t>(offset);
    // With a temp buffer, reads are served from it, and it refills in cluster-sized steps through
    // DeviceFiller; without one, the clusters are read directly.
    const bool ok = m_tmpBuffer.GetSize() > 0 ? m_tmpBuffer.Read(from, dest, length, static_cast<uint64_t>(size),
                                                                 m_cluserBytes, DeviceFiller())
                                              : ReadClusers(from, dest, length);
    return ok ? 0 : -1;
}

bool CDRCluserIndexStream::SetTmpBufferSize(int bytes)
{
    CCriticalAutoLock lock(m_pStreamLock.get());
    // A first buffer starts at cluster 0.
    return m_tmpBuffer.Resize(bytes, m_cluserBytes, 0, static_cast<uint64_t>(m_size.load()), DeviceFiller());
}

int CDRCluserIndexStream::GetTmpBufferSize()
{
    CCriticalAutoLock lock(m_pStreamLock.get());
    return m_tmpBuffer.GetSize();
}

long long CDRCluserIndexStream::GetSector(long long offset)
{
    // This takes no lock. An offset past the last disk-order entry answers -1 even when it lies
    // within the size.
    if (offset < 0 || offset >= m_size) return -1;
    const uint64_t index = static_cast<uint64_t>(offset) / m_cluserBytes;
    if (index >= m_diskOrderClusers.size()) return -1;
    const uint64_t inCluser = static_cast<uint64_t>(offset) % m_cluserBytes;
    return SectorOrNone(m_diskOrderClusers[index], inCluser / m_reader.GetBytesPerSector());
}

IDRFileStream* CreateCluserIndexStream(IDRUnknown* device, const unsigned long long* clusers, long long count,
                                       int sectorsPerCluser)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileStream*>(nullptr), [&]() -> IDRFileStream* {
        // listOrder is true here. Errors thrown by the constructor, such as a bad
        // sectors-per-cluster value, come back as null through the guard.
        return new CDRCluserIndexStream(device, clusers, count, sectorsPerCluser, true);
    });
}

}  // namespace NORV
