/*
 * Loads an exFAT FAT from an in-memory device in two ways and checks that both give the same chain
 * entries and bounds. With a 1 MiB limit the table is held whole; with 0 it is read through the
 * device stream. Entry 0 acts as the table's signature. Without it the table reports not valid and
 * every entry reads as zero, also after Clear and a second Load.
 */
#include "FileSystemCommon/CDRExfatFatTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"
#include "MemoryDevice.h"
#include "PutBytes.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {
namespace {

// A device whose sectors 4 and 5 hold a FAT of 256 entries: 2 -> 3 -> end.
std::vector<uint8_t> FatDisk(uint32_t entry0)
{
    // Sixteen zeroed sectors; the FAT occupies sectors 4 and 5, entry k at byte 4 * 512 + 4 * k.
    std::vector<uint8_t> bytes(16 * 512, 0);
    PutLe32(bytes, 4 * 512, entry0);
    PutLe32(bytes, 4 * 512 + 4, 0xFFFFFFFF);
    PutLe32(bytes, 4 * 512 + 8, 3);
    PutLe32(bytes, 4 * 512 + 12, 0xFFFFFFFF);
    PutLe32(bytes, 4 * 512 + 4 * 200, 201);
    return bytes;
}

// Adopt takes over the reference GetFileHandle returns, and keep holds it so the raw pointer stays
// usable through Load. Assigning keep again releases the earlier handle.
IDRUnknown* HandleOf(IDRDevice& device, CDRRefPtr<IDRFileHandle>& keep)
{
    keep = CDRRefPtr<IDRFileHandle>::Adopt(device.GetFileHandle());
    return keep.Get();
}

TEST(CDRExfatFatTableTest, HeldWholeOrReadThroughAStreamEntriesAgree)
{
    struct Case {
        const char* why;
        long long limit;
        uint64_t entries;
    };
    const Case kCases[] = {
        {"held whole: only the part that holds the clusters", 1 << 20, 128},
        {"through a stream: the whole table", 0, 256},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRDevice> device = MakeMemoryDevice(FatDisk(0xFFFFFFF8), 512);
        CDRRefPtr<IDRFileHandle> handle;
        CDRExfatFatTable fat;
        // Arguments after the handle: FAT start sector 4, length 2 sectors, 512-byte sectors, 100
        // clusters, then the limit that picks the mode.
        fat.Load(HandleOf(*device, handle), 4, 2, 512, 100, c.limit, 0);
        ASSERT_TRUE(fat.IsLoaded());
        EXPECT_TRUE(fat.IsValid());
        EXPECT_EQ(fat.EntryCount(), c.entries);
        uint32_t value = 0;
        ASSERT_TRUE(fat.Entry(2, value));
        EXPECT_EQ(value, 3u);
        ASSERT_TRUE(fat.Entry(3, value));
        EXPECT_EQ(value, CDRExfatFatTable::kEndOfChain);
        // An index equal to EntryCount is the first one out of range, so it must fail in both
        // modes.
        EXPECT_FALSE(fat.Entry(c.entries, value)) << "past the table";
    }
}

TEST(CDRExfatFatTableTest, ATableWithoutItsSignatureReadsAsZeros)
{
    for (long long limit : {0LL, 1LL << 20}) {
        SCOPED_TRACE(limit);
        CDRRefPtr<IDRDevice> device = MakeMemoryDevice(FatDisk(0xFFFFFFF0), 512);
        CDRRefPtr<IDRFileHandle> handle;
        CDRExfatFatTable fat;
        fat.Load(HandleOf(*device, handle), 4, 2, 512, 100, limit, 0);
        EXPECT_FALSE(fat.IsValid());
        uint32_t value = 7;
        // Entry 2 still reads successfully, but the 3 stored there is hidden: a table without its
        // signature yields zeros, not an error.
        ASSERT_TRUE(fat.Entry(2, value));
        EXPECT_EQ(value, 0u);
        fat.Clear();
        fat.Load(HandleOf(*device, handle), 4, 2, 512, 100, limit, 0);
        ASSERT_TRUE(fat.Entry(2, value));
        EXPECT_EQ(value, 0u) << "still zeros after a reload";
    }
}

}  // namespace
}  // namespace NORV
