/*
 * Implements the chunked byte queue: each push copies its data into a new chunk at either end, Pop
 * drains from the front, and m_totalBytes counts the unread bytes across all chunks; each public
 * operation holds the optional mutex through the scoped Lock helper.
 */
#include "TarskBased/DataBuffer2.h"

#include <cstring>
#include <new>

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"

namespace TarskBased {

class CDataBuffer2::Lock {
public:
    // A null mutex, as in a buffer made without thread safety, makes locking a no-op.
    explicit Lock(CXMutex* mutex) : m_mutex(mutex)
    {
        if (m_mutex) m_mutex->Lock(kTarskInfinite);
    }
    ~Lock()
    {
        if (m_mutex) m_mutex->Unlock();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CXMutex* m_mutex;
};

CDataBuffer2::CDataBuffer2(bool threadSafe)
{
    if (threadSafe) m_lock = std::make_unique<CXMutex>();
}

CDataBuffer2::~CDataBuffer2() { Clear(); }

CDataBuffer2::Chunk CDataBuffer2::CopyChunk(const void* data, size_t n)
{
    // The nothrow allocation lets a failure raise kErrNoMemory before anything in the queue
    // changes.
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[n]);
    if (!copy) TARSK_THROW(kErrNoMemory, "No enough memory");
    std::memcpy(copy.get(), data, n);
    return Chunk{std::move(copy), 0, n};
}

void CDataBuffer2::Push(const void* data, size_t n)
{
    if (!data || n == 0) return;
    Lock lock(m_lock.get());
    m_chunks.push_back(CopyChunk(data, n));
    m_totalBytes += n;
}

void CDataBuffer2::PushFront(const void* data, size_t n)
{
    if (!data || n == 0) return;
    Lock lock(m_lock.get());
    m_chunks.push_front(CopyChunk(data, n));
    m_totalBytes += n;
}

size_t CDataBuffer2::Pop(void* out, size_t n)
{
    Lock lock(m_lock.get());
    uint8_t* target = static_cast<uint8_t*>(out);
    size_t taken = 0;
    while (taken < n && !m_chunks.empty()) {
        Chunk& front = m_chunks.front();
        size_t rest = front.size - front.readOffset;
        // Example: with chunks of 3 and 5 bytes, Pop(out, 4) takes all 3 bytes of the first and
        // drops it, then 1 byte of the second, whose readOffset becomes 1; 4 is returned and 4
        // bytes stay counted.
        size_t part = rest < n - taken ? rest : n - taken;
        if (target) std::memcpy(target + taken, front.data.get() + front.readOffset, part);
        taken += part;
        if (part < rest) {
            front.readOffset += part;
        } else {
            m_chunks.pop_front();
        }
    }
    m_totalBytes -= taken;
    return taken;
}

uint64_t CDataBuffer2::GetDataSize()
{
    Lock lock(m_lock.get());
    return m_totalBytes;
}

void CDataBuffer2::Clear()
{
    Lock lock(m_lock.get());
    m_chunks.clear();
    m_totalBytes = 0;
}

}  // namespace TarskBased
