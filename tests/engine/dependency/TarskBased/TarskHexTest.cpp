/*
 * Tests the hex helpers: bytes to upper-case text with a separator after each byte, single digit
 * values, and two text-to-bytes decoders, one over a plain string that it lowers in place and one
 * over separated parts.
 */
#include "TarskBased/TarskHex.h"

#include <gtest/gtest.h>

#include <string>

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"

namespace TarskBased {
namespace {

TEST(TarskHex, BytesToTextPutsTheSeparatorAfterEveryByte)
{
    const unsigned char bytes[] = {0x0A, 0xFF};
    EXPECT_EQ(BinaryToHexString(bytes, 2, ":"), "0A:FF:");
    EXPECT_EQ(BinaryToHexString(bytes, 2, ""), "0AFF");
    EXPECT_EQ(BinaryToHexString(bytes, 0, ":"), "");
    try {
        BinaryToHexString(nullptr, 1, "");
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(e.GetCode(), kErrBadPointer);
        EXPECT_STREQ(e.GetMsg(), "Bad pointer");
    }
}

TEST(TarskHex, DigitValues)
{
    struct Case {
        char c;
        unsigned char expected;
    } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 255}, {'g', 255}, {' ', 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(chr2hex(c.c), c.expected);
    }
}

// An odd length returns 0 and leaves out as it was; a non-digit such as 'g' counts as 0, so "g1"
// gives the byte 0x01.
TEST(TarskHex, TextToBytes)
{
    struct Case {
        const char* why;
        std::string hex;
        size_t expected;
        std::string out;
    } cases[] = {
        {"upper case is lowered first", "0AfF", 2, "\x0A\xFF"},
        {"odd length leaves out alone", "abc", 0, "untouched"},
        {"empty", "", 0, ""},
        {"a non-digit counts as 0", "g1", 1, "\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string hex = c.hex;
        std::string out = "untouched";
        EXPECT_EQ(hex2bin(hex, out), c.expected);
        EXPECT_EQ(out, c.out);
    }
    std::string hex = "AB";
    std::string out;
    hex2bin(hex, out);
    EXPECT_EQ(hex, "ab");  // lowered in place
}

TEST(TarskHex, SeparatedTextToBytes)
{
    std::string out = "old";
    // Empty parts between separators are skipped, giving three bytes, and the old contents of out
    // are replaced.
    EXPECT_EQ(HexToBin(out, "0a:FF::10", ":"), 3u);
    EXPECT_EQ(out, "\x0A\xFF\x10");
    EXPECT_EQ(HexToBin(out, "0a 123 ff", " "), 2u);  // odd part adds nothing
    EXPECT_EQ(out, "\x0A\xFF");
    EXPECT_EQ(HexToBin(out, nullptr, " "), 0u);
    EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace TarskBased
