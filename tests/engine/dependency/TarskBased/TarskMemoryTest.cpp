/*
 * Tests the library's memory helpers. MallocAllocator holds a single malloc'd block at a time and
 * reports that block's address and size. The aligned allocation functions, named like the platform
 * ones, are checked four ways: addresses fall on the requested alignment, requests whose block
 * size would wrap past SIZE_MAX are refused, freeing null is harmless, and realloc keeps the
 * leading bytes whether the block grows or shrinks.
 */
#include "TarskBased/TarskMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace TarskBased {
namespace {

TEST(MallocAllocator, HoldsOneBlockAtATime)
{
    MallocAllocator allocator;
    void* first = allocator.Malloc(16);
    ASSERT_NE(first, nullptr);
    std::memset(first, 1, 16);
    // GetSize reports the size asked for in the last Malloc call.
    EXPECT_EQ(allocator.GetSize(), 16u);
    void* second = allocator.Malloc(64);  // the first is freed (ASan would see a leak)
    ASSERT_NE(second, nullptr);
    std::memset(second, 2, 64);
    EXPECT_EQ(allocator.GetBuffer(), second);
    EXPECT_EQ(allocator.GetSize(), 64u);
}

TEST(AlignedMemory, AddressesAreMultiplesOfTheAlignment)
{
    // An alignment of 0 is accepted and checked as if it were 1. An alignment of 3 is not a power
    // of two, yet the address must still be a multiple of 3.
    const size_t alignments[] = {0, 1, 3, 8, 16, 64, 4096};
    for (size_t alignment : alignments) {
        SCOPED_TRACE(alignment);
        void* p = _aligned_malloc(100, alignment);
        ASSERT_NE(p, nullptr);
        size_t effective = alignment == 0 ? 1 : alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % effective, 0u);
        std::memset(p, 0xAB, 100);  // the whole size is usable
        _aligned_free(p);
    }
    // Freeing null must do nothing, as with free.
    _aligned_free(nullptr);
}

TEST(AlignedMemory, RequestsWhoseBlockSizeWouldWrapAreRefused)
{
    // Each case makes size plus alignment plus the block's header exceed SIZE_MAX. For example,
    // SIZE_MAX - 8 plus an alignment of 16 already wraps. With size 0, an alignment of SIZE_MAX -
    // 15 wraps only once a header of 16 or more bytes is added.
    struct Case {
        const char* why;
        size_t size;
        size_t alignment;
    } cases[] = {
        {"size + header would wrap", SIZE_MAX - 8, 16},
        {"alignment alone would wrap", 16, SIZE_MAX},
        {"alignment + header just past the limit", 0, SIZE_MAX - 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(_aligned_malloc(c.size, c.alignment), nullptr);
    }
}

TEST(AlignedMemory, ReallocCopiesGrowingAndShrinking)
{
    // With a null block, realloc acts as a fresh 4-byte allocation at alignment 16.
    uint8_t* p = static_cast<uint8_t*>(_aligned_realloc(nullptr, 4, 16));  // a new block
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abcd", 4);
    // The alignment may change between calls, so the grown block must meet the new 32, not the old
    // 16.
    uint8_t* grown = static_cast<uint8_t*>(_aligned_realloc(p, 64, 32));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 32, 0u);
    EXPECT_EQ(std::memcmp(grown, "abcd", 4), 0);
    // Shrinking to 2 bytes keeps only the first two of the bytes copied in.
    uint8_t* shrunk = static_cast<uint8_t*>(_aligned_realloc(grown, 2, 8));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(std::memcmp(shrunk, "ab", 2), 0);
    _aligned_free(shrunk);
}

}  // namespace
}  // namespace TarskBased
