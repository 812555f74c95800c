#include "FileParser/CDRWindowBlockPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

namespace NORV {

namespace {

// The size and alignment of a huge page.
constexpr size_t kHugePageBytes = 2u << 20;

// A large block on huge pages where the system offers them.
void* NewLargeBlock(size_t bytes)
{
    void* block = nullptr;
    if (posix_memalign(&block, kHugePageBytes, bytes) != 0) return nullptr;
    // Only advice: a system without huge pages gives small ones.
    madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

}  // namespace

CDRWindowBlockPool& CDRWindowBlockPool::Instance()
{
    // Never destroyed: windows may still be freed while the process ends.
    static CDRWindowBlockPool* const pool = new CDRWindowBlockPool();
    return *pool;
}

CDRWindowBlockPool::CDRWindowBlockPool() { m_blocks.reserve(kMostKeptBlocks); }

void* CDRWindowBlockPool::Take(size_t bytes)
{
    if (bytes < kLeastKeptBytes) return std::malloc(bytes);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto kept = std::find_if(m_blocks.begin(), m_blocks.end(),
                                       [bytes](const tagBlock& block) { return block.size == bytes; });
        if (kept != m_blocks.end()) {
            void* block = kept->bytes;
            m_blocks.erase(kept);
            return block;
        }
    }
    return NewLargeBlock(bytes);
}

void CDRWindowBlockPool::Give(void* block, size_t bytes) noexcept
{
    if (!block) return;
    if (bytes < kLeastKeptBytes) {
        std::free(block);
        return;
    }
    void* oldest = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The newest block makes room: blocks of a size no window asks for
        // any more would otherwise hold the pool for good.
        if (m_blocks.size() == kMostKeptBlocks) {
            oldest = m_blocks.front().bytes;
            m_blocks.erase(m_blocks.begin());
        }
        m_blocks.push_back({block, bytes});
    }
    std::free(oldest);
}

void CDRWindowBlockPool::Release() noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const tagBlock& block : m_blocks) std::free(block.bytes);
    m_blocks.clear();  // the capacity stays
}

size_t CDRWindowBlockPool::KeptBlocks()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_blocks.size();
}

}  // namespace NORV
