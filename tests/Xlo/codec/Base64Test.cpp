#include "Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xlo;

namespace {

std::string Encode(const std::string& bytes, bool noLineBreaks = true)
{
    return Base64Encode(bytes.data(), static_cast<long>(bytes.size()), noLineBreaks);
}

// The text is copied into a heap block of exactly its length, so a read past
// it is caught by AddressSanitizer.
std::string Decode(const std::string& text)
{
    std::vector<char> exact(text.begin(), text.end());
    return Base64Decode(exact.data(), static_cast<long>(exact.size()));
}

struct VectorCase {
    const char* bytes;
    const char* text;
};
// RFC 4648, section 10.
const VectorCase kRfc4648[] = {
    {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64Test, Rfc4648VectorsEncodeAndDecode)
{
    for (const VectorCase& c : kRfc4648) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Encode(c.bytes), c.text);
        EXPECT_EQ(Encode(c.bytes, false), c.text);
        EXPECT_EQ(Decode(c.text), c.bytes);
    }
}

TEST(Base64Test, AllByteValuesRoundTrip)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    EXPECT_EQ(Decode(Encode(bytes, false)), bytes);
    EXPECT_EQ(Decode(Encode(bytes, true)), bytes);
}

TEST(Base64Test, LinesOf76CharactersEndInCrLf)
{
    const std::string line57(57, 'x');
    EXPECT_EQ(Encode(line57, false), Encode(line57) + "\r\n");

    std::string text58 = Encode(line57 + "x", false);
    ASSERT_EQ(text58.size(), 76u + 2 + 4);
    EXPECT_EQ(text58.substr(76, 2), "\r\n");
    EXPECT_EQ(text58.substr(80), "==");
    EXPECT_EQ(Encode(line57 + "x", true).find('\r'), std::string::npos);

    // 38 groups: a break after each 19th, the last one included.
    std::string text114 = Encode(std::string(114, 'y'), false);
    EXPECT_EQ(text114.size(), 2u * 78);
    EXPECT_EQ(text114.substr(76, 2), "\r\n");
    EXPECT_EQ(text114.substr(154, 2), "\r\n");
}

TEST(Base64Test, DecodingSkipsLineBreaksBetweenGroups)
{
    std::string bytes(200, 'q');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    EXPECT_EQ(Decode(Encode(bytes, false)), bytes);
    EXPECT_EQ(Decode("\r\nZm9v\r\nYmFy\n"), "foobar");
}

TEST(Base64Test, DecodingEdgeCases)
{
    struct Case {
        const char* why;
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"last group cut to three characters", "Zm9vYmE", "fooba"},
        {"last group cut to two characters", "Zm9vYg", "foob"},
        {"one character holds no whole byte", "Zm9vY", "foo"},
        {"groups after a padded group are read whole", "Zg==Zm8=Zm9v", "ffofoo"},
        {"characters outside the alphabet count as 0", "\x80!*\xff", std::string(3, '\0')},
        {"a line break inside a group counts as 0", "Zm8\r", std::string("fo") + '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Decode(c.text), c.bytes);
    }
}

TEST(Base64Test, NullOrEmptyInputGivesEmptyText)
{
    EXPECT_EQ(Base64Encode(nullptr, 3, true), "");
    EXPECT_EQ(Base64Encode("abc", 0, true), "");
    EXPECT_EQ(Base64Encode("abc", -1, true), "");
    EXPECT_EQ(Base64Decode(nullptr, 4), "");
    EXPECT_EQ(Base64Decode("Zm9v", 0), "");
    EXPECT_EQ(Base64Decode("Zm9v", -4), "");
}

}  // namespace
