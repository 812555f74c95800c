/*
 * Checks that CreateByteBuffer returns null for zero or negative sizes, and otherwise a writable
 * buffer of exactly the requested byte count that can be indexed like an array.
 */
#include "Common/DRByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace NORV {
namespace {

TEST(CreateByteBuffer, EmptyAndNegativeSizesGiveNothing)
{
    // A size of zero and a negative size both give no buffer at all, not an empty one.
    EXPECT_EQ(CreateByteBuffer(0), nullptr);
    EXPECT_EQ(CreateByteBuffer(-5), nullptr);
}

TEST(CreateByteBuffer, GivesTheBytesAskedFor)
{
    DRByteBuffer buffer = CreateByteBuffer(4096);
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer.get(), 0xAB, 4096);  // the sanitizer checks the bound
    EXPECT_EQ(buffer[4095], 0xAB);
}

}  // namespace
}  // namespace NORV
