/*
 * Checks the conversions between setting text and typed values. ParseInteger takes leading blanks
 * and a sign, stops at the first non-digit, gives 0 when there is no number, and covers the full
 * 64-bit range. IsFalseText accepts only "0" and "false" in any case. The formatters write six
 * decimals, and numbers must not follow the process's LC_NUMERIC locale. Most checks run through
 * both the narrow and the wide overloads, using WidenAscii.
 */
#include "TypedText.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "SettingTestFiles.h"

namespace {

TEST(TypedText, ParsesIntegersAsLld)
{
    struct Case {
        const char* text;
        long long expected;
    } const kCases[] = {
        {"12", 12},
        {"12abc", 12},
        {"abc", 0},
        {"  -7", -7},
        {"+5", 5},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775807", INT64_MAX},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SettingCore::ParseInteger(c.text), c.expected);
        EXPECT_EQ(SettingCore::ParseInteger(SettingCore::WidenAscii(c.text).c_str()), c.expected);
    }
}

TEST(TypedText, ReadsFalseOnlyForZeroAndFalse)
{
    struct Case {
        const char* text;
        bool isFalse;
    } const kCases[] = {
        {"0", true},   {"false", true}, {"FALSE", true},   {"FaLsE", true}, {"00", false}, {"0.0", false},
        {" 0", false}, {"no", false},   {"falsey", false}, {"fals", false}, {"1", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SettingCore::IsFalseText(c.text), c.isFalse);
        EXPECT_EQ(SettingCore::IsFalseText(SettingCore::WidenAscii(c.text).c_str()), c.isFalse);
    }
}

TEST(TypedText, FormatsSixDecimals)
{
    EXPECT_EQ(SettingCore::FormatDouble(1.5), "1.500000");
    EXPECT_EQ(SettingCore::FormatDouble(-0.25), "-0.250000");
    EXPECT_EQ(SettingCore::FormatDouble(1e20), "100000000000000000000.000000");
    // The largest double has 309 digits before the point, so with "." and six decimals the text is
    // 316 characters long.
    EXPECT_EQ(SettingCore::FormatDouble(1.7976931348623157e308).size(), 309u + 7u);
    EXPECT_EQ(SettingCore::FormatInteger(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(SettingCore::FormatBoolean(true), "1");
    EXPECT_EQ(SettingCore::FormatBoolean(false), "0");
}

// Compiles a locale with a decimal comma into the folder and makes it the
// numeric locale; false where the locale sources or localedef are missing.
bool UseDecimalCommaLocale(const CTestFolder& folder)
{
    std::string output = folder.File("de_DE.UTF-8");
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", output.c_str(), nullptr};
    pid_t child = 0;
    // posix_spawnp searches PATH, so a missing localedef gives false here. The child's exit status
    // is not checked; whether the locale was built shows in the setlocale call below.
    if (posix_spawnp(&child, "localedef", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        return false;
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Points LOCPATH at the test folder (File("") names the folder itself), so setlocale finds the
    // locale compiled there by its name.
    setenv("LOCPATH", folder.File("").c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(TypedText, NumbersIgnoreTheProcessLocale)
{
    CTestFolder folder;
    // The pointer returned by setlocale can be overwritten by the next setlocale call, so the name
    // is copied into a string before the locale changes.
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!UseDecimalCommaLocale(folder)) GTEST_SKIP() << "no locale with a decimal comma";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    EXPECT_STREQ(printed, "1,5");  // the locale is in force
    EXPECT_EQ(SettingCore::FormatDouble(1.5), "1.500000");
    EXPECT_EQ(SettingCore::ParseDouble("1.5"), 1.5);
    EXPECT_EQ(SettingCore::ParseDouble(L"1.5"), 1.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
    unsetenv("LOCPATH");
}

TEST(TypedText, ParsesDoublesAsLf)
{
    EXPECT_EQ(SettingCore::ParseDouble("1.500000"), 1.5);
    EXPECT_EQ(SettingCore::ParseDouble(" 2.5x"), 2.5);
    EXPECT_EQ(SettingCore::ParseDouble("x"), 0.0);
    EXPECT_EQ(SettingCore::ParseDouble(L"-3e2"), -300.0);
}

}  // namespace
