// Heap blocks of the engine: one owned block, and blocks at a chosen alignment.
#pragma once

#include <cstddef>
#include <cstdint>

namespace TarskBased {

class MallocAllocator {
public:
    MallocAllocator() = default;
    ~MallocAllocator();
    MallocAllocator(const MallocAllocator&) = delete;
    MallocAllocator& operator=(const MallocAllocator&) = delete;

    // Frees the block held, then holds n new bytes (not cleared). A failed
    // allocation holds nothing and raises 10021007 "No enough memory".
    void* Malloc(size_t n);
    void* GetBuffer() const { return m_block; }
    uint64_t GetSize() const { return m_sizeBytes; }

private:
    void* m_block = nullptr;
    uint64_t m_sizeBytes = 0;
};

// The returned address is a multiple of alignment (0 counts as 1); null when
// the allocation fails. Free only with _aligned_free.
void* _aligned_malloc(size_t size, size_t alignment);
void _aligned_free(void* p);
// A new block holding the smaller of the old and new sizes; the old block is
// freed even when the new one cannot be made (null is then returned).
void* _aligned_realloc(void* p, size_t size, size_t alignment);

}  // namespace TarskBased
