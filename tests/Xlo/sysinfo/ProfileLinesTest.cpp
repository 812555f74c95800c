/*
 * Tests the parsers of profile text: SplitProfileLine on single lines, ReadHardwareProfile on a
 * fixture and on inline profiles, and ReadDisplayChipset on a fixture and on edge cases. Each case
 * table carries a why text handed to SCOPED_TRACE, so a failing row names itself.
 */
#include "ProfileLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace xlo;

namespace {

// Reads a whole fixture from the folder named by XLO_PROFILE_FIXTURES; binary mode keeps the bytes
// as stored, line ends included.
std::string Fixture(const char* name)
{
    std::ifstream in(std::string(XLO_PROFILE_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProfileLinesTest, SplittingOneLine)
{
    struct Case {
        const char* why;
        const char* line;
        bool split;
        const char* key;
        const char* value;
    };
    // A line splits only when it starts with a blank and has a non-empty key before its first
    // colon; the value skips the blanks after that colon and runs to the line's end, later colons
    // kept and a trailing CR dropped.
    const Case cases[] = {
        {"indented key and value", "      Memory: 16 GB", true, "Memory", "16 GB"},
        {"blanks after the colon are dropped", "  Key:    v", true, "Key", "v"},
        {"value runs to the end of the line, colons included", "  Time: 12:30:00", true, "Time", "12:30:00"},
        {"empty value", "    Hardware Overview:", true, "Hardware Overview", ""},
        {"no leading blank", "Memory: 16 GB", false, "", ""},
        {"no colon", "    just words", false, "", ""},
        {"blank line", "    ", false, "", ""},
        {"empty key", "    : value", false, "", ""},
        {"line end of a CR LF text", "  Memory: 8 GB\r", true, "Memory", "8 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string key, value;
        EXPECT_EQ(SplitProfileLine(c.line, key, value), c.split);
        if (c.split) {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(ProfileLinesTest, HardwareProfileFixture)
{
    // Stdout is captured so that anything the reader prints during parsing shows up as a failure.
    testing::internal::CaptureStdout();
    HardwareFacts facts = ReadHardwareProfile(Fixture("hardware-profile.txt"));
    // Serial numbers and hardware UUIDs never reach the output.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The model joins speed and name, with the speed text kept as the fixture writes it, comma
    // included.
    EXPECT_EQ(facts.processorModel, "2,3 GHz Dual-Core Intel Core i5");
    EXPECT_EQ(facts.processorCores, 2);
    EXPECT_EQ(facts.memoryMB, 16384);
}

TEST(ProfileLinesTest, HardwareValues)
{
    struct Case {
        const char* why;
        const char* profile;
        const char* model;
        int32_t cores;
        int64_t memoryMB;
    };
    // Keys must match whole and lines must be indented; a repeated key takes its last value; a
    // core count beyond int32 is clamped to INT32_MAX; GB is multiplied by 1024, so 16 GB gives
    // 16384; the long name keeps its first 128 characters, so the trailing YYYY falls away.
    const Case cases[] = {
        {"memory in MB", "  Memory: 512 MB\n", "", 0, 512},
        {"memory in GB", "  Memory: 16 GB\n", "", 0, 16384},
        {"a key that only begins with a wanted key", "  Processor Name Extra: X\n  Memory Slots: 4\n", "", 0, 0},
        {"a line without leading blanks", "Memory: 8 GB\nTotal Number of Cores: 4\n", "", 0, 0},
        {"a later line wins", "  Total Number of Cores: 2\n  Total Number of Cores: 8\n", "", 8, 0},
        {"only the name", "  Processor Name: Apple M1\n", "Apple M1", 0, 0},
        {"a number too large for the field", "  Total Number of Cores: 99999999999\n", "", INT32_MAX, 0},
        {"name cut at 128 characters",
         "  Processor Name: "
         "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
         "XXXXXXXXXXXXXXXXXXXXXXXXYYYY\n",
         "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
         "XXXXXXXXXXXXXXXXXXXXX",
         0, 0},
        {"empty profile", "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        HardwareFacts facts = ReadHardwareProfile(c.profile);
        EXPECT_EQ(facts.processorModel, c.model);
        EXPECT_EQ(facts.processorCores, c.cores);
        EXPECT_EQ(facts.memoryMB, c.memoryMB);
    }
}

TEST(ProfileLinesTest, DisplayChipsetIsTheFirstCard)
{
    // The fixture's first card names the chipset; an unindented line is ignored, and an empty
    // profile gives "".
    EXPECT_EQ(ReadDisplayChipset(Fixture("display-profile.txt")), "Intel Iris Plus Graphics 640");
    EXPECT_EQ(ReadDisplayChipset("Chipset Model: not indented\n"), "");
    EXPECT_EQ(ReadDisplayChipset(""), "");
}

}  // namespace
