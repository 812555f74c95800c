/*
 * Tests CDRInformation, a store that keeps one integer, one double, one text and one blob side by
 * side under each id, plus one custom blob. ReadInfoByType and GetCustomInfo return 0 when they
 * copy. When the buffer is too small they return the bytes needed and leave it untouched. They
 * return -1 for an absent value or a bad argument, and a refused write stores nothing.
 */
#include "Common/CDRInformation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace NORV {
namespace {

// Starts at -7 so a failed read shows in the returned value; callers that must tell failure apart
// pass result.
long long ReadInteger(CDRInformation& store, int id, int* result = nullptr)
{
    long long value = -7;
    int r = store.ReadInfoByType(id, kBasicInfoUInt64, &value, sizeof(value));
    if (result) *result = r;
    return value;
}

TEST(CDRInformation, ShortIntegersAreWidenedUnsigned)
{
    CDRInformation store;
    const uint16_t word = 0x1234;
    // A 2-byte value under the 32-bit kind is accepted and zero-extended, so 0x1234 reads back
    // with result 0.
    ASSERT_TRUE(store.WriteInfoByType(1, kBasicInfoInt32, &word, sizeof(word)));
    int result = -2;
    EXPECT_EQ(ReadInteger(store, 1, &result), 0x1234);
    EXPECT_EQ(result, 0);

    const uint8_t byte = 0xFF;
    ASSERT_TRUE(store.WriteInfoByType(2, kBasicInfoInt8, &byte, 1));
    EXPECT_EQ(ReadInteger(store, 2), 255) << "one byte 0xFF is 255, not -1";

    const uint32_t dword = 0xFFFFFFFF;
    ASSERT_TRUE(store.WriteInfoByType(3, kBasicInfoInt32, &dword, 4));
    // Four 0xFF bytes widen to 4294967295, not -1; only the 8-byte write below keeps the sign.
    EXPECT_EQ(ReadInteger(store, 3), 0xFFFFFFFFll);

    const long long negative = -1;
    ASSERT_TRUE(store.WriteInfoByType(4, kBasicInfoInt64, &negative, 8));
    EXPECT_EQ(ReadInteger(store, 4), -1);
}

TEST(CDRInformation, IntegerWritesOfOtherLengthsStoreNothing)
{
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The lengths 1, 2, 4 and 8 are accepted above; these are refused and leave the id empty, so
    // the read gives -1.
    for (int length : {3, 5, 6, 7, 9}) {
        SCOPED_TRACE(length);
        CDRInformation store;
        EXPECT_FALSE(store.WriteInfoByType(1, kBasicInfoInt64, bytes, length));
        int result = 0;
        ReadInteger(store, 1, &result);
        EXPECT_EQ(result, -1);
    }
}

TEST(CDRInformation, IntegerReadBufferSizes)
{
    CDRInformation store;
    store.AddNode(9, 0x1122334455667788ll);
    uint8_t buffer[16];
    std::memset(buffer, 0xCC, sizeof(buffer));
    // A 4-byte buffer reports the 8 bytes of the stored integer, while a 16-byte buffer is refused
    // outright.
    EXPECT_EQ(store.ReadInfoByType(9, kBasicInfoUInt64, buffer, 4), 8) << "bytes needed";
    EXPECT_EQ(buffer[0], 0xCC) << "buffer untouched";
    EXPECT_EQ(store.ReadInfoByType(9, kBasicInfoUInt64, buffer, 16), -1) << "more than 8 bytes";
    EXPECT_EQ(buffer[0], 0xCC);
    // The kind picks the family, not the width: Int8 still copies all 8 bytes of the stored
    // integer.
    EXPECT_EQ(store.ReadInfoByType(9, kBasicInfoInt8, buffer, 8), 0) << "every integer kind reads the same map";
    long long value = 0;
    std::memcpy(&value, buffer, 8);
    EXPECT_EQ(value, 0x1122334455667788ll);
}

TEST(CDRInformation, FloatingValues)
{
    CDRInformation store;
    const float narrow = 1.5f;
    // The 4-byte float is stored as a double, so a kBasicInfoFloat read into 8 bytes yields 1.5.
    ASSERT_TRUE(store.WriteInfoByType(1, kBasicInfoFloat, &narrow, 4));
    const double wide = -2.25;
    ASSERT_TRUE(store.WriteInfoByType(2, kBasicInfoDouble, &wide, 8));
    EXPECT_FALSE(store.WriteInfoByType(3, kBasicInfoDouble, &wide, 2));
    store.AddNodeDb(4, 3.75);
    struct Case {
        int id;
        double expected;
    };
    for (const Case& c : {Case{1, 1.5}, Case{2, -2.25}, Case{4, 3.75}}) {
        SCOPED_TRACE(c.id);
        double value = 0;
        uint8_t big[16];
        EXPECT_EQ(store.ReadInfoByType(c.id, kBasicInfoFloat, &value, 8), 0);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(store.ReadInfoByType(c.id, kBasicInfoDouble, big, 16), 0) << "larger buffers are fine";
        // Unlike the integer case, 16 bytes is accepted here, and 7 bytes reports the 8 a double
        // needs.
        EXPECT_EQ(store.ReadInfoByType(c.id, kBasicInfoDouble, big, 7), 8);
    }
    double value = 0;
    EXPECT_EQ(store.ReadInfoByType(3, kBasicInfoDouble, &value, 8), -1);
}

TEST(CDRInformation, TextsAreCopiedWithoutTerminator)
{
    CDRInformation store;
    store.AddNode(5, std::string("0123456789"));
    char buffer[12];
    std::memset(buffer, '#', sizeof(buffer));
    // A 10-byte buffer then gets the characters with no terminator, so bytes 10 and 11 keep '#'.
    EXPECT_EQ(store.ReadInfoByType(5, kBasicInfoText, buffer, 5), 10);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(store.ReadInfoByType(5, kBasicInfoText, buffer, 10), 0);
    EXPECT_EQ(std::string(buffer, 12), "0123456789##");
    int length = 0;
    const char* text = store.ReadInfoByType(5, length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 10);
    EXPECT_STREQ(text, "0123456789");

    length = 99;
    EXPECT_EQ(store.ReadInfoByType(6, length), nullptr);
    EXPECT_EQ(length, 99) << "length untouched for an absent text";
}

TEST(CDRInformation, TextWritesStopAtTheZeroOrTheLength)
{
    CDRInformation store;
    // The text ends at the length or at the first zero, whichever comes first: length 11 stops
    // after "vendor", and the unterminated 4 bytes still read back as "disk".
    EXPECT_TRUE(store.WriteInfoByType(1, kBasicInfoText, "vendor\0junk", 1)) << "length only has to be positive";
    int length = 0;
    EXPECT_STREQ(store.ReadInfoByType(1, length), "v");
    EXPECT_TRUE(store.WriteInfoByType(1, kBasicInfoText, "vendor\0junk", 11));
    EXPECT_STREQ(store.ReadInfoByType(1, length), "vendor");
    const char unterminated[4] = {'d', 'i', 's', 'k'};
    EXPECT_TRUE(store.WriteInfoByType(2, kBasicInfoText, unterminated, 4));
    EXPECT_STREQ(store.ReadInfoByType(2, length), "disk");
}

TEST(CDRInformation, OneIdHoldsEveryKindAtOnce)
{
    CDRInformation store;
    store.AddNode(10, std::string("GUID-TEXT"));
    const char path[] = "/images/disk.img";
    // The blob and the text under id 10 are separate slots, so neither overwrites the other, the
    // integer or the double.
    ASSERT_TRUE(store.AddNode(10, path, sizeof(path) - 1));
    store.AddNode(10, 77ll);
    store.AddNodeDb(10, 0.5);
    char buffer[32] = {};
    EXPECT_EQ(store.ReadInfoByType(10, kBasicInfoText, buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "GUID-TEXT");
    std::memset(buffer, 0, sizeof(buffer));
    EXPECT_EQ(store.ReadInfoByType(10, kBasicInfoBlob, buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "/images/disk.img");
    EXPECT_EQ(ReadInteger(store, 10), 77);
    double value = 0;
    EXPECT_EQ(store.ReadInfoByType(10, kBasicInfoDouble, &value, 8), 0);
    EXPECT_EQ(value, 0.5);
}

TEST(CDRInformation, BlobsAreReplacedWhole)
{
    CDRInformation store;
    const uint8_t first[20] = {1};
    const uint8_t second[3] = {9, 8, 7};
    ASSERT_TRUE(store.AddNode(16, first, sizeof(first)));
    // The 3-byte blob replaces the 20-byte one: a 2-byte buffer learns it needs 3, and a larger
    // one gets exactly 3 bytes, so byte 3 stays 0xCC.
    ASSERT_TRUE(store.WriteInfoByType(16, kBasicInfoBlob, second, sizeof(second)));
    uint8_t buffer[24];
    std::memset(buffer, 0xCC, sizeof(buffer));
    EXPECT_EQ(store.ReadInfoByType(16, kBasicInfoBlob, buffer, 2), 3);
    EXPECT_EQ(store.ReadInfoByType(16, kBasicInfoBlob, buffer, sizeof(buffer)), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{9, 8, 7, 0xCC}));
    EXPECT_FALSE(store.AddNode(17, nullptr, 4));
    EXPECT_FALSE(store.AddNode(17, first, 0));
    EXPECT_EQ(store.ReadInfoByType(17, kBasicInfoBlob, buffer, sizeof(buffer)), -1);
}

TEST(CDRInformation, BadArgumentsAreRefused)
{
    CDRInformation store;
    store.AddNode(1, 5ll);
    const long long value = 1;
    long long out = 0;
    struct Case {
        const char* why;
        bool written;
        int read;
    };
    // Each call runs as the array is built; every write targets id 2, so the final read confirms
    // that none stored anything.
    const Case kCases[] = {
        {"kind below 0", store.WriteInfoByType(2, static_cast<eBasicInfoType>(-1), &value, 8),
         store.ReadInfoByType(1, static_cast<eBasicInfoType>(-1), &out, 8)},
        {"kind above 11", store.WriteInfoByType(2, static_cast<eBasicInfoType>(12), &value, 8),
         store.ReadInfoByType(1, static_cast<eBasicInfoType>(12), &out, 8)},
        {"no data or buffer", store.WriteInfoByType(2, kBasicInfoInt64, nullptr, 8),
         store.ReadInfoByType(1, kBasicInfoInt64, nullptr, 8)},
        {"length 0", store.WriteInfoByType(2, kBasicInfoInt64, &value, 0),
         store.ReadInfoByType(1, kBasicInfoInt64, &out, 0)},
        {"negative length", store.WriteInfoByType(2, kBasicInfoText, "x", -4),
         store.ReadInfoByType(1, kBasicInfoInt64, &out, -8)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(c.written);
        EXPECT_EQ(c.read, -1);
    }
    int result = 0;
    ReadInteger(store, 2, &result);
    EXPECT_EQ(result, -1) << "nothing was stored";
}

TEST(CDRInformation, CustomBlob)
{
    CDRInformation store;
    uint8_t buffer[408];
    EXPECT_EQ(store.GetCustomInfo(buffer, sizeof(buffer)), -1) << "no blob yet";

    std::vector<uint8_t> record(408, 0x11);
    ASSERT_TRUE(store.SetCustomInfo(record.data(), 408));
    record.assign(408, 0x22);
    ASSERT_TRUE(store.SetCustomInfo(record.data(), 408));
    EXPECT_EQ(store.GetCustomInfo(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(buffer[407], 0x22);

    std::vector<uint8_t> small(48, 0x33);
    ASSERT_TRUE(store.SetCustomInfo(small.data(), 48));
    // A 16-byte buffer reports the 48 bytes needed, and the full read copies only those 48, so
    // byte 48 keeps 0x22 from the earlier read.
    EXPECT_EQ(store.GetCustomInfo(buffer, 16), 48);
    EXPECT_EQ(store.GetCustomInfo(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(buffer[47], 0x33);
    EXPECT_EQ(buffer[48], 0x22) << "only the stored length is copied";
    EXPECT_EQ(store.GetCustomInfo(nullptr, 100), -1);
    EXPECT_EQ(store.GetCustomInfo(buffer, 0), -1);

    // Null or zero-length sets are refused and keep the stored blob.
    EXPECT_FALSE(store.SetCustomInfo(nullptr, 48));
    EXPECT_FALSE(store.SetCustomInfo(small.data(), 0));
    EXPECT_EQ(store.GetCustomInfo(buffer, sizeof(buffer)), 0) << "refused calls keep the blob";
    EXPECT_FALSE(store.SetCustomInfo(small.data(), -3));
    EXPECT_EQ(store.GetCustomInfo(buffer, sizeof(buffer)), -1) << "a length that allocates nothing leaves no blob";
}

}  // namespace
}  // namespace NORV
