/*
 * Tests small utility helpers. These are word and byte packing, checked at compile time, plus
 * rectangle filling, degree conversion and strict decimal parsing. They also include looking up a
 * value among the first entries of an array, the processor count, the system time and a one-line
 * debug print. The processor count is compared with the kernel's own online list, parsed by
 * OnlineProcessorsListed, and the test is skipped when that list cannot be read.
 */
#include "TarskBased/TarskUtility.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace TarskBased {
namespace {

TEST(TarskUtility, WordsAndBytes)
{
    // static_assert makes a wrong result fail the build, not the run, which requires these helpers
    // to be constexpr.
    static_assert(MakeWord(0x34, 0x12) == 0x1234, "lo + hi * 256");
    static_assert(MakeLong(0x5678, 0x1234) == 0x12345678u, "lo + hi * 65536");
    static_assert(HiWord(0x12345678u) == 0x1234 && LoWord(0x12345678u) == 0x5678, "halves");
    static_assert(HiByte(0xABCD) == 0xAB && LowByte(0xABCD) == 0xCD, "bytes");
    // FillRect stores its arguments as floats, and its fourth argument goes into bottom.
    rect_t r = FillRect(1, 2, 3, 4);
    EXPECT_EQ(r.left, 1.0f);
    EXPECT_EQ(r.bottom, 4.0f);
    EXPECT_DOUBLE_EQ(DegToRad(180.0), 3.141592653589793);
}

TEST(TarskUtility, AsciiToInteger)
{
    // Only plain digits are accepted. Any other character, a sign, empty text, or a value above
    // 9223372036854775807 gives 0.
    struct Case {
        const char* text;
        long long expected;
    } cases[] = {
        {"120", 120},
        {"12a", 0},
        {"-5", 0},
        {"", 0},
        {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", 0},
        {"99999999999999999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ascii_to_integer(c.text), c.expected);
    }
    EXPECT_EQ(ascii_to_integer(nullptr), 0);
}

TEST(TarskUtility, QueryInArrayLooksAtTheFirstCountValues)
{
    const unsigned values[] = {3, 5, 7};
    EXPECT_TRUE(QueryInArray(5, values, 3));
    // Only the first count entries are searched. 7 is the third entry, so a count of 2 misses it
    // and a count of 0 finds nothing.
    EXPECT_FALSE(QueryInArray(7, values, 2));
    EXPECT_FALSE(QueryInArray(3, values, 0));
    // A null array with a nonzero count aborts on an assertion whose text is matched here.
    EXPECT_DEATH(QueryInArray(1, nullptr, 1), "pArray != nullptr");
}

// Processors online as the kernel lists them ("0-3,6" is five), parsed here
// rather than asked of the C library as the code does; 0 when unreadable.
int OnlineProcessorsListed()
{
    std::ifstream file("/sys/devices/system/cpu/online");
    std::string list;
    // A missing or empty file gives 0, which the test turns into a skip.
    if (!std::getline(file, list)) return 0;
    int count = 0;
    std::istringstream ranges(list);
    for (std::string range; std::getline(ranges, range, ',');) {
        std::istringstream parts(range);
        int first = 0;
        if (!(parts >> first)) return 0;
        int last = first;
        char dash = 0;
        // After the first number, an optional '-' and second number form a range. Any other
        // character, a missing end, or an end below the start makes the whole list count as
        // unreadable.
        if (parts >> dash && (dash != '-' || !(parts >> last) || last < first)) return 0;
        // Each range adds last - first + 1, and a lone number adds 1.
        count += last - first + 1;
    }
    return count;
}

TEST(TarskUtility, ProcessFacts)
{
    const int listed = OnlineProcessorsListed();
    if (listed == 0) GTEST_SKIP() << "the kernel's processor list cannot be read";
    EXPECT_EQ(get_cpu_count(), listed);
    // get_system_time is expected to return 0.
    EXPECT_EQ(get_system_time(), 0);
}

TEST(TarskUtility, DebugPrintWritesOneLine)
{
    testing::internal::CaptureStderr();
    debug_print("x=%d", 5);
    std::string longText(300, 'y');
    debug_print("%s", longText.c_str());
    // Each call writes one line. The 300-character text is cut to 255 characters before its
    // newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "x=5\n" + std::string(255, 'y') + "\n");
}

}  // namespace
}  // namespace TarskBased
