/*
 * Checks the 64-bit type ids built from short text: up to eight characters, one per byte with the
 * first lowest, an optional variant in the top byte, 0 for empty text and all ones for text that
 * is too long. It also checks how the last extension is taken from a file name, both as a
 * case-folded id and as text, and the base-38 index computed from an id's characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "DataRecoveryCommon/DRUtility.h"

namespace NORV {
namespace {

TEST(FileTypeId, PacksTheFirstCharacterLowest)
{
    EXPECT_EQ(MakeFileTypeId("jpg"), 0x67706Aull);
    EXPECT_EQ(MakeFileTypeId("docx"), 0x78636F64ull);
    EXPECT_EQ(MakeFileTypeId("FAT32FDT"), 0x5444463233544146ull);
    // The variant takes the top byte; masking it off leaves the plain id, as the variant 2 check
    // shows.
    EXPECT_EQ(MakeFileTypeId("jpg", 1), 0x010000000067706Aull) << "variant in the top byte";
    EXPECT_EQ(MakeFileTypeId("jpg", 2) & 0x00FFFFFFFFFFFFFFull, MakeFileTypeId("jpg"));
    EXPECT_EQ(MakeFileTypeId(""), 0u);
    // Nine characters do not fit in eight bytes, so the result is all ones, not a truncated id.
    EXPECT_EQ(MakeFileTypeId("ABCDEFGHI"), ~0ull);
    // Unlike GetFileExtName, GetFileTypeExtName keeps the letters' case.
    EXPECT_EQ(GetFileTypeExtName("JPG"), 0x47504Aull) << "case is kept";
    EXPECT_EQ(GetFileTypeExtName(""), 0u);
    EXPECT_EQ(GetFileTypeExtName("abcdefghi"), ~0ull);
    // MakeFileTypeId is constexpr, so ids can be computed at compile time.
    static_assert(MakeFileTypeId("mft") == 0x74666Dull, "usable in constant tables");
}

TEST(FileTypeId, ExtensionOfAFileName)
{
    struct Case {
        const char* why;
        const char* name;
        unsigned short length;
        unsigned long long expected;
    };
    // Only the text after the last dot counts, and letters are folded to lower case. A missing or
    // empty extension, a null name or a length below 2 gives all ones, while any length of 2 or
    // more is not otherwise checked.
    const Case kCases[] = {
        {"upper-case extension", "Photo.JPG", 9, MakeFileTypeId("jpg")},
        {"only the last extension", "archive.tar.gz", 14, MakeFileTypeId("gz")},
        {"eight characters", "x.abcdefgh", 10, MakeFileTypeId("abcdefgh")},
        {"nine characters", "x.abcdefghi", 11, ~0ull},
        {"no dot", "README", 6, ~0ull},
        {"ends in a dot", "name.", 5, ~0ull},
        {"null name", nullptr, 10, ~0ull},
        {"length below 2", "a.b", 1, ~0ull},
        {"length is otherwise not used", "a.txt", 2, MakeFileTypeId("txt")},
        {"extension counted in characters", "x.\xC3\xA9\xC3\xA9", 6, 0xE9E9ull},
        {"non-ASCII name", "\xC3\x89t\xC3\xA9.PNG", 10, MakeFileTypeId("png")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(GetFileExtName(c.name, c.length), c.expected);
    }
}

TEST(FileTypeId, ExtensionText)
{
    std::string extension = "old";
    // Keeps the extension's case, returns 0, and overwrites the old text in the output string.
    EXPECT_EQ(GetFileExtName(std::string("dir/a.Tar.GZ"), extension), 0);
    EXPECT_EQ(extension, "GZ");
    // A name with no dot still returns 0 and clears the output to empty.
    EXPECT_EQ(GetFileExtName(std::string("README"), extension), 0);
    EXPECT_EQ(extension, "");
}

TEST(FileTypeId, ShortNameIndex)
{
    struct Case {
        const char* why;
        unsigned long long id;
        unsigned char count;
        unsigned int expected;
    };
    // Eight characters wrap modulo 2^32.
    const unsigned long long kDigits8 = 6 + 1 * 38ull + 20 * 1444ull + 30 * 54872ull + 29 * 2085136ull +
                                        6 * 79235168ull + 4 * 3010936384ull + 20 * 114415582592ull;
    // Each character becomes a base-38 digit, the first one lowest: jpg is 10 + 16 × 38 + 7 ×
    // 1444, and case and variant are ignored. A count that differs from the name length, a count
    // outside 1 to 8, or a character that is not a letter or digit gives 0xFFFFFFFF. Ids 0 and all
    // ones give 0.
    const Case kCases[] = {
        {"two letters", MakeFileTypeId("ab"), 2, 77},
        {"letter and digit", MakeFileTypeId("a1"), 2, 1065},
        {"case is ignored", MakeFileTypeId("JPG"), 3, 10 + 16 * 38 + 7 * 1444},
        {"variant in the top byte", MakeFileTypeId("jpg", 1), 3, 10 + 16 * 38 + 7 * 1444},
        {"name longer than count", MakeFileTypeId("ab"), 1, 0xFFFFFFFFu},
        {"name shorter than count", MakeFileTypeId("ab"), 3, 0xFFFFFFFFu},
        {"not a letter or digit", MakeFileTypeId("a-b"), 3, 0xFFFFFFFFu},
        {"count 0", MakeFileTypeId("ab"), 0, 0xFFFFFFFFu},
        {"count 9", MakeFileTypeId("ab"), 9, 0xFFFFFFFFu},
        {"no name", 0, 2, 0},
        {"invalid id", ~0ull, 2, 0},
        {"eight characters", MakeFileTypeId("FAT32FDT"), 8, static_cast<unsigned int>(kDigits8)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // Eight characters exceed 32 bits, so the result keeps only the low 32 bits of the full
        // sum.
        EXPECT_EQ(GetIndexFromType(c.id, c.count), c.expected);
    }
}

}  // namespace
}  // namespace NORV
