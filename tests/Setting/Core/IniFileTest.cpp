/*
 * Checks the INI line reader and the INI formatter. ReadEvents writes the given bytes to a file in
 * a test folder and runs ReadIniFile with handlers that record each header as "[name]" and each
 * key line as "key|value". Each table case therefore compares only the ordered event list. The
 * formatter tests check the output order of a nested std::map and that one refused field makes the
 * whole result empty.
 */
#include "IniFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SettingTestFiles.h"

using SettingCore::eIniField;

namespace {

// What the reader reports, one entry per header or key line: "[name]" or "key|value".
std::vector<std::string> ReadEvents(const std::string& fileBytes)
{
    CTestFolder folder;
    std::string path = folder.File("settings.ini");
    WriteBytes(path, fileBytes);
    std::vector<std::string> events;
    SettingCore::IniLineHandlers handlers;
    handlers.onHeader = [&](std::string_view name) { events.push_back("[" + std::string(name) + "]"); };
    handlers.onKeyLine = [&](std::string_view key, std::string_view value) {
        events.push_back(std::string(key) + "|" + std::string(value));
    };
    // A failed read is reported here but still returns the events gathered so far, which is an
    // empty list when the file could not be opened.
    EXPECT_TRUE(SettingCore::ReadIniFile(path, handlers));
    return events;
}

struct LineCase {
    const char* why;
    std::string file;
    std::vector<std::string> events;
};

TEST(IniFile, SortsLinesIntoHeadersAndKeyLines)
{
    // Traces: "key = a = b" splits at the first "=" and trims both sides, giving "key|a = b"; "[]"
    // is too short to be a header; the zero-byte case has an explicit length of 13 so the "\0" is
    // kept, and the reader stops that line's text at it but still reads "x=y" on the next line.
    const LineCase kCases[] = {
        {"blanks around a bracketed name", "  [ Main ]\n", {"[Main]"}},
        {"two characters are no header", "[]\n", {}},
        {"blanks only between the brackets", "[   ]\n", {"[]"}},
        {"key and value around the first =", "key = a = b\n", {"key|a = b"}},
        {"a line that begins with =", "=x\n", {"|x"}},
        {"an empty value", "k=\n", {"k|"}},
        {"a comment mark after a value is text", "k=v ;c\n", {"k|v ;c"}},
        {"comment lines", "#k=v\n;k=v\n   # k=v\n", {}},
        {"blank lines and other lines", "\n \t \nnothing here\n", {}},
        {"carriage return and line feed", "[S]\r\nk=v\r\n", {"[S]", "k|v"}},
        {"the last line without a line feed", "k=v", {"k|v"}},
        {"a zero byte ends the line's text", std::string("k=ab\0cd\nx=y\n", 13), {"k|ab", "x|y"}},
        {"a bracket line with = is a header", "[a=b]\n", {"[a=b]"}},
        {"white space bytes 9 to 13", "\v\f k\t=\tv \r\n", {"k|v"}},
    };
    for (const LineCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ReadEvents(c.file), c.events);
    }
}

TEST(IniFile, ReadsLinesLongerThanAnyFirstBuffer)
{
    // At 100000 bytes, the value is far longer than a line reader would hold in one first read, so
    // any buffer growth is exercised.
    std::string value(100000, 'v');
    EXPECT_EQ(ReadEvents("k=" + value + "\n"), std::vector<std::string>{"k|" + value});
}

TEST(IniFile, AFileThatCannotBeOpenedIsNotRead)
{
    CTestFolder folder;
    SettingCore::IniLineHandlers handlers;
    // Both handlers fail the test if called, so a missing file must give false without reporting
    // any line.
    handlers.onHeader = [](std::string_view) { FAIL(); };
    handlers.onKeyLine = [](std::string_view, std::string_view) { FAIL(); };
    EXPECT_FALSE(SettingCore::ReadIniFile(folder.File("missing.ini"), handlers));
}

TEST(IniFile, FormatsSectionsAndKeysInMapOrder)
{
    // std::map orders the names as "", "A", "B" and the keys of "B" as x then y, whatever order
    // they are written in here; the empty section name is written as "[ ]".
    std::map<std::string, std::map<std::string, std::string>> sections = {
        {"B", {{"y", "2"}, {"x", "1"}}},
        {"A", {}},
        {"", {{"k", "v"}}},
    };
    // The encoder hands each text back unchanged, so the expected string shows only the layout.
    auto copy = [](const std::string& text, eIniField) { return std::optional<std::string>(text); };
    EXPECT_EQ(SettingCore::FormatIniFile(sections, copy), std::optional<std::string>("[ ]\nk=v\n[A]\n[B]\nx=1\ny=2\n"));

    // Refusing only Value fields is enough to make FormatIniFile give no file at all, rather than
    // a file with the values left out.
    auto refuseValues = [](const std::string& text, eIniField field) {
        return field == eIniField::Value ? std::nullopt : std::optional<std::string>(text);
    };
    EXPECT_FALSE(SettingCore::FormatIniFile(sections, refuseValues).has_value());
}

}  // namespace
