// A byte queue: every push keeps its own copy as one chunk; pops take bytes
// from the front across chunks. Made thread-safe, every operation holds the
// buffer's critical section for its whole duration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "TarskBased/XMutex.h"

namespace TarskBased {

class CDataBuffer2 {
public:
    explicit CDataBuffer2(bool threadSafe);
    ~CDataBuffer2();
    CDataBuffer2(const CDataBuffer2&) = delete;
    CDataBuffer2& operator=(const CDataBuffer2&) = delete;

    // Null data or n == 0 does nothing; a failed copy raises 10021007 and
    // leaves the queue unchanged.
    void Push(const void* data, size_t n);
    void PushFront(const void* data, size_t n);
    // Takes up to n bytes from the front; a null out discards them.
    size_t Pop(void* out, size_t n);
    uint64_t GetDataSize();
    void Clear();

private:
    struct Chunk {
        std::unique_ptr<uint8_t[]> data;
        size_t readOffset;
        size_t size;
    };

    class Lock;
    static Chunk CopyChunk(const void* data, size_t n);

    std::deque<Chunk> m_chunks;
    uint64_t m_totalBytes = 0;
    std::unique_ptr<CXMutex> m_lock;  // null unless thread-safe
};

}  // namespace TarskBased
