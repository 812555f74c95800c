/*
 * Checks the URL codec against tables of byte strings and their expected texts, a round trip of
 * all 256 byte values, and null, empty or negative-length input. Encode hands a string's bytes to
 * UrlEncode. Decode copies the text into a vector that has exactly its size, then calls UrlDecode.
 * Each table row runs under SCOPED_TRACE, so a failure names its case.
 */
#include "UrlCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xlo;

namespace {

// The length comes from size() rather than a terminating zero, so zero bytes inside the string are
// encoded too.
std::string Encode(const std::string& bytes) { return UrlEncode(bytes.data(), static_cast<long>(bytes.size())); }

// Exactly as long as the text on the heap, so AddressSanitizer sees a read
// past its end.
std::string Decode(const std::string& text)
{
    std::vector<char> exact(text.begin(), text.end());
    // The vector holds no terminating zero, unlike a std::string's buffer, so an escape cut short
    // at the end cannot be completed by reading a hidden zero.
    return UrlDecode(exact.data(), static_cast<long>(exact.size()));
}

TEST(UrlCodecTest, Encoding)
{
    struct Case {
        const char* why;
        std::string bytes;
        const char* text;
    };
    // A blank becomes "+". Other escaped bytes become "%" and two upper-case hex digits, and
    // letters, digits and -_.!~*'() pass unchanged. The zero-byte row needs the explicit length 3,
    // or the literal would stop at "\0".
    const Case cases[] = {
        {"blank and slash", "a b/c", "a+b%2Fc"},
        {"line end", "\r\n", "%0D%0A"},
        {"marks that stay", "-_.!~*'()", "-_.!~*'()"},
        {"letters and digits stay", "AZaz09", "AZaz09"},
        {"reserved characters", "+=&%?", "%2B%3D%26%25%3F"},
        {"zero and high bytes", std::string("\0\x80\xff", 3), "%00%80%FF"},
        {"Base64 with line breaks", "Zm9v+/==\r\n", "Zm9v%2B%2F%3D%3D%0D%0A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Encode(c.bytes), c.text);
    }
}

TEST(UrlCodecTest, Decoding)
{
    struct Case {
        const char* why;
        const char* text;
        std::string bytes;
    };
    // Trace of "%%41": the first "%" is followed by "%4", which is not two hex digits, so it is
    // kept as is. Decoding resumes at the second "%", where "41" gives one byte. This yields "%A".
    const Case cases[] = {
        {"plus stays, either case of digits", "a+b%2fc", "a+b/c"},
        {"upper-case digits", "%0D%0A", "\r\n"},
        {"zero byte", "a%00b", std::string("a\0b", 3)},
        {"percent at the end", "ab%", "ab%"},
        {"percent with one digit at the end", "ab%4", "ab%4"},
        {"percent without hexadecimal digits", "%zz%4g", "%zz%4g"},
        {"percent before an encoded percent", "%%41", "%A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Decode(c.text), c.bytes);
    }
}

TEST(UrlCodecTest, EveryByteButTheBlankRoundTrips)
{
    std::string bytes;
    // Byte i sits at index i, so expected[' '] picks out the blank by its code.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    // The decoder leaves "+" alone, so a blank comes back as "+".
    std::string expected = bytes;
    expected[' '] = '+';
    EXPECT_EQ(Decode(Encode(bytes)), expected);
}

TEST(UrlCodecTest, NullOrEmptyInputGivesEmptyText)
{
    // A null pointer with a positive length, a zero length and a negative length each give empty
    // text.
    EXPECT_EQ(UrlEncode(nullptr, 2), "");
    EXPECT_EQ(UrlEncode("ab", 0), "");
    EXPECT_EQ(UrlDecode(nullptr, 2), "");
    EXPECT_EQ(UrlDecode("ab", -1), "");
}

}  // namespace
