/*
 * Provides one owned malloc block, and aligned blocks built on plain malloc. _aligned_malloc
 * allocates the size plus the alignment plus a 16-byte header, and puts the header just before the
 * aligned address. _aligned_free and _aligned_realloc read that header back to find the pointer
 * malloc returned and the old size.
 */
#include "TarskBased/TarskMemory.h"

#include <cstdlib>
#include <cstring>

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"

namespace TarskBased {

namespace {

// Just before an aligned address: the bytes skipped in front of this header,
// then the size asked for.
struct AlignedHeader {
    uint64_t skippedBytes;
    uint64_t sizeBytes;
};
constexpr size_t kHeaderBytes = sizeof(AlignedHeader);

AlignedHeader ReadHeader(const void* p)
{
    AlignedHeader header;
    std::memcpy(&header, static_cast<const uint8_t*>(p) - kHeaderBytes, kHeaderBytes);
    return header;
}

}  // namespace

MallocAllocator::~MallocAllocator() { std::free(m_block); }

void* MallocAllocator::Malloc(size_t n)
{
    // The previous block is freed even when the new allocation then fails.
    std::free(m_block);
    m_block = std::malloc(n);
    m_sizeBytes = m_block ? n : 0;
    if (!m_block && n != 0) TARSK_THROW(kErrNoMemory, "No enough memory");
    return m_block;
}

void* _aligned_malloc(size_t size, size_t alignment)
{
    if (alignment == 0) alignment = 1;
    // The alignment first: a huge one alone would wrap the size check.
    if (alignment > SIZE_MAX - kHeaderBytes || size > SIZE_MAX - kHeaderBytes - alignment) return nullptr;
    uint8_t* raw = static_cast<uint8_t*>(std::malloc(size + alignment + kHeaderBytes));
    if (!raw) return nullptr;
    uintptr_t first = reinterpret_cast<uintptr_t>(raw) + kHeaderBytes;
    // Worked case: raw at 0x1004 with alignment 64 gives first 0x1014, padding 44 and aligned
    // 0x1040.
    size_t padding = (alignment - first % alignment) % alignment;
    uint8_t* aligned = raw + kHeaderBytes + padding;
    AlignedHeader header{padding, size};
    std::memcpy(aligned - kHeaderBytes, &header, kHeaderBytes);
    return aligned;
}

void _aligned_free(void* p)
{
    if (!p) return;
    AlignedHeader header = ReadHeader(p);
    // Stepping back over the header and the padding recovers the pointer that malloc returned.
    std::free(static_cast<uint8_t*>(p) - kHeaderBytes - header.skippedBytes);
}

void* _aligned_realloc(void* p, size_t size, size_t alignment)
{
    void* block = _aligned_malloc(size, alignment);
    if (!p) return block;
    if (block) {
        // The old size is read from the header, so p must come from _aligned_malloc or
        // _aligned_realloc.
        uint64_t oldSize = ReadHeader(p).sizeBytes;
        std::memcpy(block, p, static_cast<size_t>(oldSize < size ? oldSize : size));
    }
    _aligned_free(p);
    return block;
}

}  // namespace TarskBased
