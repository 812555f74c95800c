#include "DataRecoveryCommon/DRUtility.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace NORV {
namespace {

TEST(DRUtility, LittleAndBigEndianReaders)
{
    // One byte in front so every field is read at an odd address.
    const uint8_t bytes[] = {0xEE, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
    const uint8_t* field = bytes + 1;
    EXPECT_EQ(BYTE2WORD(field), 0x5678u);
    EXPECT_EQ(BYTE2DWORD(field), 0x12345678u);
    EXPECT_EQ(BYTE2LONGLONG(field), 0x9ABCDEF012345678ull);
    EXPECT_EQ(BIGBYTE2WORD(field), 0x7856u);
    EXPECT_EQ(BIGBYTE2DWORD(field), 0x78563412u);
    EXPECT_EQ(BIGBYTE2LONGLONG(field), 0x78563412F0DEBC9Aull);
    EXPECT_EQ(BYTE2WORD(nullptr), 0u);
    EXPECT_EQ(BYTE2DWORD(nullptr), 0u);
    EXPECT_EQ(BYTE2LONGLONG(nullptr), 0u);
}

}  // namespace
}  // namespace NORV
