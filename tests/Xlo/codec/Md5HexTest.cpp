#include "Md5Hex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "TestFolder.h"

using namespace xlo;

namespace {

struct Rfc1321Case {
    const char* message;
    const char* digest;
};
// The test suite of RFC 1321, appendix A.5, without its empty message: an
// empty input gives an empty text here.
const Rfc1321Case kRfc1321Suite[] = {
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

using File = std::unique_ptr<FILE, decltype(&fclose)>;

TEST(Md5HexTest, Rfc1321SuiteInBothCases)
{
    for (const Rfc1321Case& c : kRfc1321Suite) {
        SCOPED_TRACE(c.message);
        const long length = static_cast<long>(strlen(c.message));
        EXPECT_EQ(md5hex(c.message, length, false), c.digest);
        EXPECT_EQ(md5hex(c.message, length, true), Upper(c.digest));
    }
}

TEST(Md5HexTest, EmptyOrNullInputGivesEmptyText)
{
    EXPECT_EQ(md5hex("", 0, false), "");
    EXPECT_EQ(md5hex(nullptr, 5, false), "");
    EXPECT_EQ(md5hex("abc", -1, false), "");
}

TEST(Md5HexTest, FileDigestSpansBlocksAndStartsFromTheBeginning)
{
    CTestFolder folder;
    std::string bytes;
    for (int i = 0; i < 10000; ++i) bytes += static_cast<char>(i * 31);
    File file(fopen(folder.Write("data", bytes).c_str(), "rb"), &fclose);
    ASSERT_TRUE(file);
    fseek(file.get(), 123, SEEK_SET);
    EXPECT_EQ(md5hex_file(file.get(), false), md5hex(bytes.data(), static_cast<long>(bytes.size()), false));
    EXPECT_EQ(md5hex_file(file.get(), true), md5hex(bytes.data(), static_cast<long>(bytes.size()), true));
}

TEST(Md5HexTest, EmptyOrNullFileGivesEmptyText)
{
    CTestFolder folder;
    File empty(fopen(folder.Write("empty", "").c_str(), "rb"), &fclose);
    ASSERT_TRUE(empty);
    EXPECT_EQ(md5hex_file(empty.get(), false), "");
    EXPECT_EQ(md5hex_file(nullptr, false), "");
}

}  // namespace
