/*
 * Tests the Base64 coder. The standard test vectors are run both with and without line breaks.
 * With breaks on, "\r\n" follows every 19th whole group of 3 bytes, that is 76 characters. The
 * tests also round-trip every byte value, and check that decoding reads only the given length and
 * skips line breaks. The Encode and Decode wrappers convert between std::string and the
 * pointer-and-length interface. Decode also checks that the reported output length equals the
 * bytes returned.
 */
#include "TarskBased/ZBase64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TarskBased {
namespace {

std::string Encode(const std::string& bytes, bool lineBreaks)
{
    return ZBase64::Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                           lineBreaks);
}

std::string Decode(const std::string& text)
{
    // Starting at -1 shows that Decode always writes outLen.
    int outLen = -1;
    std::string bytes = ZBase64::Decode(text.data(), static_cast<int>(text.size()), outLen);
    EXPECT_EQ(outLen, static_cast<int>(bytes.size()));
    return bytes;
}

TEST(ZBase64, Rfc4648Vectors)
{
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"abc", "YWJj"},
        {std::string("\xFB\xFF\xBF", 3), "+/+/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Encode(c.bytes, false), c.text);
        // Every input here is under 57 bytes and never reaches a break, so both modes must give
        // the same text.
        EXPECT_EQ(Encode(c.bytes, true), c.text);
        EXPECT_EQ(Decode(c.text), c.bytes);
    }
}

TEST(ZBase64, LineBreakAfterEvery19thWholeGroup)
{
    // 57 bytes are 19 groups of 3, and each "aaa" group encodes as "YWFh".
    std::string full;  // 57 bytes of 'a': 19 groups, 76 characters
    for (int i = 0; i < 19; ++i) full += "YWFh";
    // A break follows only a completed 19th group, even at the very end: 57 bytes end with "\r\n"
    // and 56 bytes do not. A 58th byte becomes a padded group on the next line.
    struct Case {
        const char* why;
        size_t bytes;
        std::string expected;
    } cases[] = {
        {"56 bytes: no break", 56, full.substr(0, 72) + "YWE="},
        {"57 bytes: break after the last group", 57, full + "\r\n"},
        {"58 bytes: padded tail after the break", 58, full + "\r\n" + "YQ=="},
        {"114 bytes: two lines", 114, full + "\r\n" + full + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string encoded = Encode(std::string(c.bytes, 'a'), true);
        EXPECT_EQ(encoded, c.expected);
        EXPECT_EQ(Decode(encoded), std::string(c.bytes, 'a'));
    }
    // Without breaks, the same 57 bytes give the 76 characters alone.
    EXPECT_EQ(Encode(std::string(57, 'a'), false), full);
}

TEST(ZBase64, RoundTripsEveryByteValueAcrossLines)
{
    std::string bytes;
    // 512 bytes, each value twice, so the encoded text spans several lines.
    for (int i = 0; i < 256 * 2; ++i) bytes += static_cast<char>(i);
    EXPECT_EQ(Decode(Encode(bytes, true)), bytes);
    EXPECT_EQ(Decode(Encode(bytes, false)), bytes);
}

TEST(ZBase64, DecodeStaysInsideTheGivenLength)
{
    struct Case {
        // An incomplete final group of 2 or 1 characters is dropped, not decoded. Each \r and \n
        // is skipped on its own, so "\r\n\n" is fine. A character outside the alphabet decodes as
        // 0, so "A*==" gives one zero byte.
        const char* why;
        std::string text;
        std::string expected;
    } cases[] = {
        {"incomplete last group dropped", "Zm9vYg", "foo"},
        {"single stray character", "Zm9vY", "foo"},
        {"line breaks skipped one at a time", "Zm9v\r\n\nYmFy\r\n", "foobar"},
        {"character outside the alphabet counts as 0", "A*==", std::string(1, '\0')},
        {"only line breaks", "\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A buffer without a terminator: any read past n is caught by ASan.
        std::vector<char> exact(c.text.begin(), c.text.end());
        int outLen = -1;
        std::string bytes = ZBase64::Decode(exact.data(), static_cast<int>(exact.size()), outLen);
        EXPECT_EQ(bytes, c.expected);
        EXPECT_EQ(outLen, static_cast<int>(c.expected.size()));
    }
    int outLen = -1;
    // Only the first 4 characters are read, and they decode to "foo".
    EXPECT_EQ(ZBase64::Decode("Zm9vYmFy", 4, outLen), "foo");  // n shorter than the text
    // A null input decodes to empty text with outLen 0, and a null input to Encode also gives
    // empty text.
    EXPECT_EQ(ZBase64::Decode(nullptr, 4, outLen), "");
    EXPECT_EQ(outLen, 0);
    EXPECT_EQ(ZBase64::Encode(nullptr, 3, false), "");
}

}  // namespace
}  // namespace TarskBased
