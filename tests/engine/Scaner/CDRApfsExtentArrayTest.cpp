/*
 * Tests two static functions of CDRApfsExtentArray. Place decides where a new extent goes next to
 * a file's extent array, given the file's byte size and block size. Write stores an extent array
 * in a file record's custom data. The placement test runs a table of cases through Place. The
 * write test writes fifty extents and reads the record's custom bytes back as fixed 24-byte
 * little-endian entries.
 */
#include "Scaner/CDRApfsExtentArray.h"

#include <gtest/gtest.h>

#include <vector>

#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"

using namespace NORV;

namespace {

using Extents = std::vector<tagBTreeNodeFileBlocksEx>;
using Place = CDRApfsExtentArray::ePlace;

constexpr uint64_t kBlock = 4096;

TEST(CDRApfsExtentArray, PlacesAnExtentByTheArraysFirstEntry)
{
    struct tagPlaceCase {
        const char* why;
        Extents extents;
        tagBTreeNodeFileBlocksEx extent;
        uint64_t sizeBytes;
        Place expected;
    };
    const Extents first = {{4096, 10, 4096}};  // bytes 4096..8191
    // Each extent reads as byte offset, block, byte length. With the first at 4096..8191,
    // {0,5,4096} ends exactly at 4096 and goes to the front, while {0,5,8192} ends at 8192 inside
    // the first and is refused. An extent at the first's own offset is placed at the back only
    // when it reaches further than the first.
    const tagPlaceCase kCases[] = {
        {"the first extent of a file", {}, {0, 7, 4096}, 10000, Place::kFront},
        {"the next extent", {{0, 7, 4096}}, {4096, 8, 4096}, 10000, Place::kBack},
        {"an extent after a gap", first, {12288, 9, 4096}, 20000, Place::kBack},
        {"an extent ending where the first begins", first, {0, 5, 4096}, 20000, Place::kFront},
        {"an extent reaching into the first", first, {0, 5, 8192}, 20000, Place::kRefused},
        {"an extent starting inside the first", first, {6000, 5, 4096}, 20000, Place::kRefused},
        {"at the first's offset, reaching the last block", first, {4096, 5, 16384}, 20000, Place::kBack},
        {"at the first's offset, longer but short of the end", first, {4096, 5, 8192}, 20000, Place::kBack},
        {"at the first's offset, no longer", first, {4096, 5, 4096}, 20000, Place::kRefused},
        {"at the first's offset when the first ends the file", {{0, 7, 8192}}, {0, 5, 4096}, 8000, Place::kRefused},
        {"past the end of the file", first, {20480, 5, 4096}, 20000, Place::kRefused},
        {"at the end of the file exactly", {}, {20000, 5, 4096}, 20000, Place::kRefused},
        {"of no length", {}, {0, 5, 0}, 20000, Place::kRefused},
        {"at a negative offset", {}, {-4096, 5, 4096}, 20000, Place::kRefused},
        {"so long its end would wrap round before the first", first, {2048, 5, ~0ull}, 20000, Place::kRefused},
    };
    for (const tagPlaceCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CDRApfsExtentArray::Place(c.extents, c.extent, c.sizeBytes, kBlock), c.expected);
    }
}

TEST(CDRApfsExtentArray, WritesEveryEntryLittleEndianPastTheExchangeFormsWidth)
{
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    ASSERT_TRUE(record);
    Extents extents;
    // Entry i starts at byte i*4096 on block 1000+i. For example, entry 49 should read 200704,
    // 1049 and 4096 at bytes 1176, 1184 and 1192.
    for (uint64_t i = 0; i < 50; ++i) extents.push_back({static_cast<int64_t>(i * kBlock), 1000 + i, kBlock});
    ASSERT_TRUE(CDRApfsExtentArray::Write(*record, extents));
    std::vector<uint8_t> bytes(static_cast<size_t>(record->GetCustomSize()));
    ASSERT_EQ(bytes.size(), 50 * kApfsExtentRecordBytes) << "more than 1023 bytes are kept";
    ASSERT_EQ(record->GetCustomData(bytes.data(), static_cast<int>(bytes.size())), 0);
    const ByteSpan data(bytes.data(), bytes.size());
    // Entries are read at 24-byte strides, so each entry's fields sit at offsets 0, 8 and 16
    // within it.
    EXPECT_EQ(ReadLe64(data, 49 * 24), 49 * kBlock);
    EXPECT_EQ(ReadLe64(data, 49 * 24 + 8), 1049u);
    EXPECT_EQ(ReadLe64(data, 49 * 24 + 16), kBlock);
    EXPECT_FALSE(CDRApfsExtentArray::Write(*record, Extents())) << "an empty array is not written";
}

}  // namespace
