/*
 * Checks that a FAT32 allocation table loaded through CDRFat32AllocationTable::Load answers Entry
 * lookups the same way whether it is copied whole into memory or read in pages, and how loading
 * reports failure. Device builds an 8-sector image whose table starts at byte 1024, and Geometry
 * describes that table. Each test checks the load result code as well as the returned table,
 * because a table can come back and still be flagged unusable.
 */
#include "FileSystem/CDRFat32AllocationTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "MemoryFileHandle.h"
#include "PutBytes.h"

namespace NORV {
namespace {

// A table of four sectors at sector 2 whose entry c holds c + 100.
std::vector<uint8_t> Device()
{
    // Eight 512-byte sectors make 4096 bytes; the table's four sectors run from byte 1024 to 3071.
    std::vector<uint8_t> bytes(8 * 512, 0);
    // Entries 0 and 1 carry the reserved marks; the last test breaks entry 0 to make the table
    // unusable.
    PutLe32(bytes, 1024, 0x0FFFFFF8);
    PutLe32(bytes, 1028, 0x0FFFFFFF);
    // 512 four-byte entries fill the four sectors exactly: entry 511 sits at byte 1024 + 2044 =
    // 3068.
    for (uint32_t c = 2; c < 512; ++c) PutLe32(bytes, 1024 + 4 * c, c + 100);
    return bytes;
}

tagFat32TableGeometry Geometry()
{
    tagFat32TableGeometry geometry;
    geometry.firstSector = 2;
    geometry.sectors = 4;
    geometry.bytesPerSector = 512;
    geometry.standInBytes = 2048;
    return geometry;
}

TEST(CDRFat32AllocationTableTest, InMemoryAndPagedTablesAnswerAlike)
{
    struct Case {
        const char* why;
        unsigned long long sizeHint;
        int pageBytes;
    };
    // A nonzero size hint selects the whole-table copy, which IsInMemory reports; with a hint of 0
    // the table is paged, and a page size of 0 takes the default.
    const Case kCases[] = {
        {"whole table in memory", 1 << 20, 0},
        {"one-sector pages", 0, 512},
        {"default pages", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<CMemoryFileHandle> handle = CMemoryFileHandle::Make(Device());
        eFat32TableLoad result = eFat32TableLoad::ReadFailed;
        Fat32TablePtr table = CDRFat32AllocationTable::Load(*handle, Geometry(), c.sizeHint, c.pageBytes, result);
        ASSERT_TRUE(table);
        EXPECT_EQ(result, eFat32TableLoad::Ok);
        EXPECT_EQ(table->IsInMemory(), c.sizeHint != 0);
        // Clusters 127 and 128 lie on either side of the first sector edge (128 × 4 = 512), and 3
        // comes last to go back to an earlier page.
        for (uint32_t cluster : {2u, 127u, 128u, 300u, 511u, 3u}) EXPECT_EQ(table->Entry(cluster), cluster + 100);
        EXPECT_EQ(table->Entry(512), std::nullopt) << "past the table";
    }
}

TEST(CDRFat32AllocationTableTest, UnreadableEntriesAreNoAnswer)
{
    CDRRefPtr<CMemoryFileHandle> handle = CMemoryFileHandle::Make(Device());
    // Bytes 1536 to 2047 hold entries 128 to 255.
    handle->FailReadsTouching(1024 + 512, 512);  // the table's second sector
    eFat32TableLoad result = eFat32TableLoad::Ok;
    EXPECT_FALSE(CDRFat32AllocationTable::Load(*handle, Geometry(), 1 << 20, 0, result)) << "a copy needs every byte";
    EXPECT_EQ(result, eFat32TableLoad::ReadFailed);
    Fat32TablePtr paged = CDRFat32AllocationTable::Load(*handle, Geometry(), 0, 512, result);
    ASSERT_TRUE(paged);
    // Entry 5 is in the first page, entry 130 at table byte 520 in the failed sector, and entry
    // 260 at byte 1040 in the third, so one bad page hides only its own entries.
    EXPECT_EQ(paged->Entry(5), 105u);
    EXPECT_EQ(paged->Entry(130), std::nullopt);
    EXPECT_EQ(paged->Entry(260), 360u);
}

TEST(CDRFat32AllocationTableTest, ATableLargerThanTheDeviceCostsNoMoreThanTheDeviceHolds)
{
    // A damaged boot sector's 512 MiB table on a 4 KiB device: the copy ends
    // where the device does, without a buffer of the claimed size first.
    CDRRefPtr<CMemoryFileHandle> handle = CMemoryFileHandle::Make(Device());
    tagFat32TableGeometry geometry = Geometry();
    // 2^20 sectors of 512 bytes claim 512 MiB against a 4 KiB device.
    geometry.sectors = 1 << 20;
    eFat32TableLoad result = eFat32TableLoad::Ok;
    EXPECT_FALSE(CDRFat32AllocationTable::Load(*handle, geometry, 1ull << 30, 0, result));
    EXPECT_EQ(result, eFat32TableLoad::ReadFailed);
    // Each recorded read is an offset and a length; none may ask for more than 1 MiB.
    for (const auto& read : handle->Reads()) EXPECT_LE(read.second, 1u << 20) << "a read at " << read.first;
}

TEST(CDRFat32AllocationTableTest, SectorSizesThatCannotHoldWholePagesAreRefused)
{
    struct Case {
        const char* why;
        unsigned int bytesPerSector;
    };
    const Case kCases[] = {
        {"a one-sector page would not hold the reserved marks", 8},
        {"entries would straddle one-sector pages", 18},
        {"no sector at all", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagFat32TableGeometry geometry = Geometry();
        geometry.firstSector = 0;
        geometry.sectors = 64;
        geometry.bytesPerSector = c.bytesPerSector;
        CDRRefPtr<CMemoryFileHandle> handle = CMemoryFileHandle::Make(Device());
        eFat32TableLoad result = eFat32TableLoad::Ok;
        // With no size hint and a 1-byte page the load is paged, so the sector size alone decides
        // the refusal; 18 is not a multiple of four, so entry 4 would span bytes 16 to 19 across
        // the first page's end.
        EXPECT_FALSE(CDRFat32AllocationTable::Load(*handle, geometry, 0, 1, result));
        EXPECT_EQ(result, eFat32TableLoad::ReadFailed);
    }
}

TEST(CDRFat32AllocationTableTest, TableWithoutReservedMarksReadsAsZeros)
{
    std::vector<uint8_t> bytes = Device();
    // Changing the low byte of entry 0 from 0xF8 to 0xF0 breaks its reserved mark; the table still
    // loads, every in-range entry reads 0, and 512 stays out of range.
    bytes[1024] = 0xF0;
    CDRRefPtr<CMemoryFileHandle> handle = CMemoryFileHandle::Make(bytes);
    eFat32TableLoad result = eFat32TableLoad::Ok;
    Fat32TablePtr table = CDRFat32AllocationTable::Load(*handle, Geometry(), 1 << 20, 0, result);
    ASSERT_TRUE(table);
    EXPECT_EQ(result, eFat32TableLoad::Unusable);
    EXPECT_FALSE(table->IsUsable());
    EXPECT_EQ(table->Entry(5), 0u);
    EXPECT_EQ(table->Entry(511), 0u);
    EXPECT_EQ(table->Entry(512), std::nullopt);
}

}  // namespace
}  // namespace NORV
