#include "Gzip.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

using namespace xlo;

namespace {

// Inflates a whole gzip stream; false when it is not one, or not complete.
bool Gunzip(const std::string& stream, std::string& plain)
{
    z_stream z{};
    if (inflateInit2(&z, 31) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    int answer = Z_OK;
    char block[4096];
    while (answer == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(block);
        z.avail_out = sizeof(block);
        answer = inflate(&z, Z_NO_FLUSH);
        plain.append(block, sizeof(block) - z.avail_out);
    }
    bool whole = answer == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

TEST(GzipTest, CompletedStreamsInflateToTheInput)
{
    std::string large;
    for (int i = 0; i < 200000; ++i) large += static_cast<char>((i * 7919) >> 3);
    struct Case {
        const char* why;
        std::string input;
    };
    const Case cases[] = {
        {"empty input still makes a complete stream", ""},
        {"analytics batch", R"([{"event":"open","properties":{"$os":"Mac OS X"}}])"},
        {"output larger than one 32 KiB block", large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string stream;
        ASSERT_TRUE(GzipCompress(c.input, stream, 9));
        ASSERT_GE(stream.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x1f);
        EXPECT_EQ(static_cast<unsigned char>(stream[1]), 0x8b);
        std::string plain;
        EXPECT_TRUE(Gunzip(stream, plain));
        EXPECT_EQ(plain, c.input);
    }
}

TEST(GzipTest, OutputIsAppendedTo)
{
    std::string output = "data_list=";
    ASSERT_TRUE(GzipCompress("abc", output, 9));
    EXPECT_EQ(output.compare(0, 10, "data_list="), 0);
    std::string plain;
    EXPECT_TRUE(Gunzip(output.substr(10), plain));
    EXPECT_EQ(plain, "abc");
}

TEST(GzipTest, BadLevelFails)
{
    std::string output;
    EXPECT_FALSE(GzipCompress("abc", output, 42));
    EXPECT_EQ(output, "");
}

}  // namespace
