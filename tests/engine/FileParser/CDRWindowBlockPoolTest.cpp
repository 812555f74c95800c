// The window block pool keeps a freed window's block for the next window of
// its size, whatever blocks it kept before.
#include "FileParser/CDRWindowBlockPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace NORV {
namespace {

constexpr size_t kWindowBytes = 16u << 20;
constexpr unsigned char kMark = 0x5A;

class CDRWindowBlockPoolTest : public ::testing::Test {
protected:
    void SetUp() override { m_pool.Release(); }
    void TearDown() override { m_pool.Release(); }

    CDRWindowBlockPool& m_pool = CDRWindowBlockPool::Instance();
};

TEST_F(CDRWindowBlockPoolTest, BlocksNoWindowAsksForDoNotKeepAFreedWindowOut)
{
    // Blocks of another size fill the pool, as the windows of an earlier
    // range of other sizes leave it.
    std::vector<void*> stale;
    for (size_t i = 0; i < CDRWindowBlockPool::kMostKeptBlocks; ++i) {
        stale.push_back(m_pool.Take(CDRWindowBlockPool::kLeastKeptBytes));
        ASSERT_NE(stale.back(), nullptr);
    }
    void* window = m_pool.Take(kWindowBytes);
    ASSERT_NE(window, nullptr);
    std::memset(window, kMark, kWindowBytes);
    for (void* block : stale) m_pool.Give(block, CDRWindowBlockPool::kLeastKeptBytes);
    m_pool.Give(window, kWindowBytes);

    // The next window gets that very block, its pages already in place.
    unsigned char* next = static_cast<unsigned char*>(m_pool.Take(kWindowBytes));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next, window);
    EXPECT_EQ(next[0], kMark);
    EXPECT_EQ(next[kWindowBytes - 1], kMark);
    m_pool.Give(next, kWindowBytes);
}

}  // namespace
}  // namespace NORV
