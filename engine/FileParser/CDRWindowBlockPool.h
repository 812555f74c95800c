// Large read-window blocks, on huge pages and kept for the next window of the
// same size. On small pages every sector the carver looks at past each 4 KiB
// costs a page-table walk, and a freed 16-MiB block goes back to the system
// so that the next window's read faults its pages in one by one: together
// that cost more processor time than carving the window. A few freed blocks
// are kept until the scan that used them ends. One lock per window, none per
// sector.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace NORV {

class CDRWindowBlockPool {
public:
    // Blocks smaller than this are left to the allocator, which reuses them well.
    static constexpr size_t kLeastKeptBytes = 1u << 20;
    static constexpr size_t kMostKeptBlocks = 3;

    // The one pool of the process; it lives until the process ends.
    static CDRWindowBlockPool& Instance();

    // A block of `bytes` bytes whose content is undefined, for free() or
    // Give; null when memory runs out.
    void* Take(size_t bytes);
    // Keeps a block of Take or malloc for a later Take of the same size, or frees it.
    void Give(void* block, size_t bytes) noexcept;
    // Frees every kept block.
    void Release() noexcept;
    size_t KeptBlocks();

private:
    CDRWindowBlockPool();

    struct tagBlock {
        void* bytes;
        size_t size;
    };
    std::mutex m_lock;
    std::vector<tagBlock> m_blocks;  // capacity kMostKeptBlocks: Give never allocates
};

}  // namespace NORV
