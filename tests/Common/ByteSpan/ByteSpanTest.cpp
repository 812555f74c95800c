/*
 * Checks the byte-span readers. Fields are read in both byte orders from unaligned addresses,
 * bounds checks cannot wrap, and the readers agree with the put helpers the other tests use to
 * build fixtures.
 */
#include "ByteSpan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "PutBytes.h"

namespace ondisk {
namespace {

TEST(ByteSpan, FieldsReadInBothByteOrdersAtAnyAddress)
{
    // One byte in front so every field is read at an odd address.
    const uint8_t bytes[] = {0xEE, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
    // The span starts at 0x78. Little-endian, four bytes 78 56 34 12 read as 0x12345678;
    // big-endian, the same bytes read as 0x78563412.
    const ByteSpan field = ByteSpan(bytes, sizeof(bytes)).Sub(1, 8);
    EXPECT_EQ(ReadLe16(field, 0), 0x5678u);
    EXPECT_EQ(ReadLe32(field, 0), 0x12345678u);
    EXPECT_EQ(ReadLe64(field, 0), 0x9ABCDEF012345678ull);
    EXPECT_EQ(ReadBe16(field, 0), 0x7856u);
    EXPECT_EQ(ReadBe32(field, 0), 0x78563412u);
    EXPECT_EQ(ReadBe64(field, 0), 0x78563412F0DEBC9Aull);
    EXPECT_EQ(ReadBytes<3>(field, 5), (std::array<uint8_t, 3>{0xDE, 0xBC, 0x9A}));
    EXPECT_TRUE(AllZero(std::array<uint8_t, 4>{}));
    EXPECT_FALSE(AllZero(ReadBytes<2>(field, 0)));
}

TEST(ByteSpan, BoundsCannotWrap)
{
    const std::vector<uint8_t> bytes(16, 0xAA);
    const ByteSpan span(bytes);
    // Fits accepts an offset and length whose end lies at or before the size; an empty field at
    // offset 16 is allowed, but one at 17 is not.
    EXPECT_TRUE(span.Fits(0, 16));
    EXPECT_TRUE(span.Fits(16, 0));
    EXPECT_FALSE(span.Fits(15, 2));
    EXPECT_FALSE(span.Fits(17, 0));
    EXPECT_FALSE(span.Fits(8, SIZE_MAX)) << "offset + length wraps around";
    EXPECT_FALSE(span.Fits(SIZE_MAX, 2));
    EXPECT_EQ(span.Sub(4, 8).size, 8u);
    EXPECT_EQ(span.Sub(4, 8).data, bytes.data() + 4);
    // 12 + 8 = 20 is past 16 bytes, so Sub gives a span with null data.
    EXPECT_EQ(span.Sub(12, 8).data, nullptr);
    EXPECT_EQ(ReadLe32(span.Sub(4, 4), 0), 0xAAAAAAAAu);
}

// The tests' fixtures are written with the put helpers and read back with
// these readers: both must agree on each byte order.
TEST(ByteSpan, ReadsWhatThePutHelpersWrote)
{
    std::vector<uint8_t> bytes(28, 0);
    PutLe16(bytes, 1, 0x1234);
    PutLe32(bytes, 3, 0x89ABCDEF);
    PutLe64(bytes, 7, 0x0102030405060708ull);
    PutBe16(bytes, 15, 0x1234);
    PutBe32(bytes, 17, 0x89ABCDEF);
    // A 64-bit field at offset 21 ends at byte 29, one past the 28 held; after the resize to 29
    // bytes it fits.
    EXPECT_THROW(PutBe64(bytes, 21, 1), std::out_of_range) << "the field must lie inside the image";
    const ByteSpan span(bytes);
    // A little-endian 0x1234 puts its low byte 0x34 first.
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_EQ(ReadLe16(span, 1), 0x1234u);
    EXPECT_EQ(ReadLe32(span, 3), 0x89ABCDEFu);
    EXPECT_EQ(ReadLe64(span, 7), 0x0102030405060708ull);
    EXPECT_EQ(bytes[15], 0x12);
    EXPECT_EQ(ReadBe16(span, 15), 0x1234u);
    EXPECT_EQ(ReadBe32(span, 17), 0x89ABCDEFu);
    bytes.resize(29);
    PutBe64(bytes, 21, 0x0102030405060708ull);
    EXPECT_EQ(ReadBe64(ByteSpan(bytes), 21), 0x0102030405060708ull);
}

}  // namespace
}  // namespace ondisk
