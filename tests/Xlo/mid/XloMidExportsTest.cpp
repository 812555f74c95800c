// The exported functions, through the shared library itself: the identifier
// was computed from this machine's own sources while the library loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "xlo.h"

namespace {

// xloMid is expected to give a 32-character identifier made only of the digits and lowercase
// letters a to f.
TEST(XloMidExportsTest, IdentifierOfThisMachine)
{
    const char* mid = xloMid();
    ASSERT_NE(mid, nullptr);
    const std::string text = mid;
    EXPECT_EQ(text.size(), 32u);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
}

TEST(XloMidExportsTest, VersionsAndRecord)
{
    const std::string mid = xloMid();
    // The test expects 0 when version 21 is refused and 1 when versions 7 and 1 are accepted, and
    // neither accepted version changes the text xloMid returns; xloMidEx gives null for 7 but the
    // same identifier for 20.
    EXPECT_EQ(xloSetMidVersion(21), 0);
    EXPECT_EQ(xloSetMidVersion(7), 1);
    EXPECT_EQ(xloMid(), mid);
    EXPECT_EQ(xloSetMidVersion(1), 1);
    EXPECT_EQ(xloMid(), mid);
    EXPECT_EQ(xloMidEx(7), nullptr);
    ASSERT_NE(xloMidEx(20), nullptr);
    EXPECT_EQ(xloMidEx(20), mid);

    unsigned char record[386];
    // Filling with 0xEE first makes the checks show that xloMidInfo itself wrote the two zero
    // bytes and the text at offset 66.
    memset(record, 0xEE, sizeof(record));
    EXPECT_EQ(xloMidInfo(record), record);
    EXPECT_EQ(record[0], 0);
    EXPECT_EQ(record[1], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 66)), mid);
    EXPECT_EQ(xloMidInfo(nullptr), nullptr);
}

TEST(XloMidExportsTest, MidValidForAnyClient)
{
    // The answer does not depend on the handle: null and an arbitrary non-null value both give 1.
    EXPECT_EQ(xloMidValid(nullptr), 1);
    EXPECT_EQ(xloMidValid(reinterpret_cast<__xloHandle*>(0x1000)), 1);
}

}  // namespace
