/*
 * Serves reads from a byte vector. The test setters record failing ranges, a stop position and a
 * gone position under m_lock, and Read consults all of them on each call. Every Read request is
 * logged in m_reads, which Reads and GetReadInfo report, and failed single-sector reads add to the
 * unreadable-sector count.
 */
#include "MemoryFileHandle.h"

#include <algorithm>
#include <climits>
#include <cstring>

NORV::CDRRefPtr<CMemoryFileHandle> CMemoryFileHandle::Make(std::vector<uint8_t> bytes, unsigned int bytesPerSector)
{
    return NORV::CDRRefPtr<CMemoryFileHandle>::Adopt(new CMemoryFileHandle(std::move(bytes), bytesPerSector));
}

CMemoryFileHandle::CMemoryFileHandle(std::vector<uint8_t> bytes, unsigned int bytesPerSector)
    : m_bytes(std::move(bytes))
{
    m_geometry.size = m_bytes.size();
    m_geometry.bytesPerSector = bytesPerSector;
}

void CMemoryFileHandle::FailReadsTouching(uint64_t position, uint64_t length)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_failing.emplace_back(position, length);
}

void CMemoryFileHandle::DeliverBeforeFailures()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_deliverBeforeFailures = true;
}

void CMemoryFileHandle::StopReadsAt(uint64_t position)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopAt = position;
}

void CMemoryFileHandle::GoneOnceReadAt(uint64_t position)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_goneAt = position;
}

std::vector<std::pair<long long, unsigned int>> CMemoryFileHandle::Reads() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_reads;
}

void* CMemoryFileHandle::GetInterface(const char* name)
{
    // Only the file handle interface is listed, with this object as the main interface.
    NORV::IDRFileHandle* main = this;
    return NORV::FindInterface(name, static_cast<NORV::CDRReference*>(this), main,
                               {{NORV::kIDRFileHandleInterface, main}});
}

int CMemoryFileHandle::GetFileHandleInfo(void* info, int size)
{
    // A null buffer, or one smaller than the geometry record, gets -1.
    if (info == nullptr || static_cast<unsigned>(size) < sizeof(m_geometry)) return -1;
    std::memcpy(info, &m_geometry, sizeof(m_geometry));
    return 0;
}

int CMemoryFileHandle::Read(long long offset, void* buffer, unsigned int size)
{
    std::lock_guard<std::mutex> lock(m_lock);
    long long position = 0;
    // Offsets are relative to the base offset. A subtraction that overflows becomes -1, which is
    // still logged and then refused.
    if (__builtin_sub_overflow(offset, m_baseOffset.load(), &position)) position = -1;
    m_reads.emplace_back(position, size);
    if (buffer == nullptr || position < 0) return -1;
    if (size == 0) return 0;
    if (static_cast<uint64_t>(position) >= m_bytes.size()) return -1;
    const uint64_t start = static_cast<uint64_t>(position);
    // Marks the source gone once the read's last byte reaches m_goneAt; the size > m_goneAt test
    // avoids unsigned underflow. With goneAt 1000, a read at 990 of 16 bytes sets it, and the
    // bytes are still served.
    if (size > m_goneAt || start > m_goneAt - size) m_gone = true;
    uint64_t end =
        std::min<uint64_t>({start + std::min<unsigned int>(size, INT_MAX), m_bytes.size(), std::max(m_stopAt, start)});
    for (const auto& [from, length] : m_failing) {
        if (start < from + length && from < end) {
            // An overlapping failing range makes the read fail, unless delivery before failures is
            // on and the range begins after start. Then the end is trimmed back to that range, and
            // several ranges trim to the earliest.
            if (!m_deliverBeforeFailures || from <= start) return Unreadable(size);
            end = from;
        }
    }
    // A read left with nothing to deliver, such as one starting at or past the stop position,
    // returns -1.
    if (end == start) return -1;
    std::memcpy(buffer, m_bytes.data() + start, static_cast<size_t>(end - start));
    return static_cast<int>(end - start);
}

int CMemoryFileHandle::GetReadInfo(NORV::tagFILE_HANDLE_READ_INFO* info)
{
    if (info == nullptr) return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    *info = NORV::tagFILE_HANDLE_READ_INFO{};
    info->size = static_cast<long long>(m_bytes.size());
    info->unreadableSectors = m_unreadableSectors;
    if (!m_reads.empty()) {
        info->lastPosition = m_reads.back().first;
        info->lastLength = m_reads.back().second;
    }
    return 0;
}

int CMemoryFileHandle::Unreadable(unsigned int size)
{
    // As the real handle: a sector counts once a read of it alone fails.
    if (size <= m_geometry.bytesPerSector) ++m_unreadableSectors;
    return -1;
}

void CMemoryFileHandle::AddUnreadableSectors(unsigned long long sectors)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_unreadableSectors += sectors;
}

bool CMemoryFileHandle::SetBaseOffsete(long long offset)
{
    // The base offset is atomic, so GetBaseOffset and Read take it without the lock.
    m_baseOffset.store(offset);
    return true;
}
