#include "VelmoraBasedMd5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

using namespace VelmoraBased;

namespace {

std::string DigestText(const unsigned char digest[16])
{
    char text[33] = {};
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

std::string Md5InPieces(const std::string& message, size_t pieceBytes)
{
    MD5_CTX context;
    MD5Init(&context);
    for (size_t offset = 0; offset < message.size(); offset += pieceBytes) {
        MD5Update(&context, message.data() + offset, std::min(pieceBytes, message.size() - offset));
    }
    unsigned char digest[16];
    MD5Final(digest, &context);
    return DigestText(digest);
}

struct Rfc1321Case {
    const char* message;
    const char* digest;
};
// The test suite of RFC 1321, appendix A.5.
// clang-format off
const Rfc1321Case kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};
// clang-format on

TEST(VelmoraMd5, Rfc1321SuiteInOneAndManyPieces)
{
    for (const Rfc1321Case& c : kRfc1321Suite) {
        SCOPED_TRACE(c.message);
        for (size_t piece : {size_t{1}, size_t{3}, size_t{63}, size_t{64}, size_t{65}, size_t{1000}}) {
            EXPECT_EQ(Md5InPieces(c.message, piece), c.digest) << "pieces of " << piece;
        }
        if (*c.message) {
            EXPECT_EQ(velmora_data_md5(c.message, std::string(c.message).size(), false), c.digest);
        }
    }
}

TEST(VelmoraMd5, PaddingAroundTheBlockEnd)
{
    // Up to 55 bytes in the last block leave room for the 8-byte length;
    // from 56 on the padding runs into one more block.
    struct Case {
        size_t bytes;
        const char* digest;
    } cases[] = {
        {55, "6912ee65fff2d9f9ce2508cddf8bcda0"},   {56, "51fdd1acda72405dfdfa03fcb85896d7"},
        {63, "48a6295221902e8e0938f773a7185e72"},   {64, "b2d3f56bc197fd985d5965079b5e7148"},
        {119, "1c772251899a7ff007400b888d6b2042"},  {120, "b7ba1efc6022e9ed272f00b8831e26e6"},
        {1024, "b2ea9f7fcea831a4a63b213f41a8855b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string message;
        for (size_t i = 0; i < c.bytes; ++i) message.push_back(static_cast<char>(i & 0xFF));
        EXPECT_EQ(Md5InPieces(message, 7), c.digest);
        EXPECT_EQ(velmora_data_md5(message.data(), message.size(), false), c.digest);
    }
}

TEST(VelmoraMd5, TextForm)
{
    EXPECT_EQ(velmora_data_md5("abc", 3, false), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(velmora_data_md5("abc", 3, true), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(velmora_data_md5("abc", 0, false), "");  // not the digest of empty input
}

TEST(VelmoraMd5, BitCountCarriesPast32Bits)
{
    // As if 2^29 - 32 bytes (just short of 2^32 bits) had been hashed: the
    // next 96 bytes wrap the low count word into the high one, and the
    // buffered bytes still line up with the block.
    MD5_CTX context;
    MD5Init(&context);
    context.count[0] = 0xFFFFFF00u;
    unsigned char bytes[96] = {};
    MD5Update(&context, bytes, 32);
    EXPECT_EQ(context.count[0], 0u);
    EXPECT_EQ(context.count[1], 1u);
    MD5Update(&context, bytes, 64);
    EXPECT_EQ(context.count[0], 512u);
    EXPECT_EQ(context.count[1], 1u);

    // Counts above 2^32 bytes are taken whole, not cut to 32 bits.
    MD5Init(&context);
    context.count[0] = 0xFFFFFFC0u;
    context.count[1] = 0x7u;
    MD5Update(&context, bytes, 8);
    EXPECT_EQ(context.count[0], 0u);
    EXPECT_EQ(context.count[1], 0x8u);
}

}  // namespace
