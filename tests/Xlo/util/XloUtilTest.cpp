/*
 * Table-driven checks of WildcardMatch, ReplaceAll and DecimalText, followed by a round trip
 * through the raw file calls: create, write, seek back, overwrite one byte, then reopen read-only.
 */
#include "XloUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "TestFolder.h"
#include "XloFileIo.h"

using namespace xlo;

namespace {

TEST(XloUtilTest, WildcardMatch)
{
    static const std::string kManyA(60, 'a');
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // Matching ignores case, as ".LOG" matches "*.log". '?' takes exactly one character and '*'
    // any run, including none. An empty pattern matches only empty text, and the many-star pattern
    // fails because the text holds no 'b'.
    const Case cases[] = {
        {"*.log", "tolvarec_Recovery.LOG", true},
        {"*.log", "a.log.zip", false},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"a*b*c", "aXXbYYbZZc", true},
        {"a*b*c", "aXXbYY", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"**a", "bba", true},
        {"a*a*a*a*a*a*a*a*b", kManyA.c_str(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
        EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.matches);
    }
}

TEST(XloUtilTest, ReplaceAll)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
    };
    // clang-format off
    const Case cases[] = {
        {"a-b-c", "-", "+", "a+b+c"},
        {"aaa", "a", "aa", "aaaaaa"},  // a replacement is not scanned again
        {"abab", "ab", "", ""},
        {"xyz", "", "q", "xyz"},
        {"xyz", "w", "q", "xyz"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An empty search string leaves the text as it is, and removing each "ab" from "abab"
        // leaves nothing.
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.result);
    }
}

TEST(XloUtilTest, DecimalText)
{
    EXPECT_EQ(DecimalText(0), "0");
    // UINT64_MAX checks that all twenty digits come out.
    EXPECT_EQ(DecimalText(UINT64_MAX), "18446744073709551615");
}

TEST(XloUtilTest, FileCalls)
{
    CTestFolder folder;
    const std::string path = folder.File("f");
    int fd = FileCreate(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileWrite(fd, "hello", 5), 5);
    // Writing "E" at offset 1 overwrites in place, so the file stays 5 bytes long, as SEEK_END
    // confirms after reopening.
    EXPECT_EQ(FileSeek(fd, 1, SEEK_SET), 1);
    EXPECT_EQ(FileWrite(fd, "E", 1), 1);
    FileClose(fd);

    fd = FileOpen(path, OpenRead);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileSeek(fd, 0, SEEK_END), 5);
    EXPECT_EQ(FileWrite(fd, "x", 1), -1);  // opened for reading only
    FileClose(fd);

    // A mode value of 3 is refused with -1, as are a missing file and a missing parent folder.
    EXPECT_EQ(FileOpen(path, 3), -1);
    EXPECT_EQ(FileOpen(folder.File("missing"), OpenReadWrite), -1);
    EXPECT_EQ(FileCreate(folder.File("no/such/folder")), -1);
}

}  // namespace
