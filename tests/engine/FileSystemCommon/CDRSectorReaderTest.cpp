#include "FileSystemCommon/CDRSectorReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "IDRFileStreamTestKit.h"
#include "MemoryFileHandle.h"
#include "TarskBased/BaseException.h"

namespace NORV {
namespace {

using testkit::Image;
using testkit::Slice;

using Reads = std::vector<std::pair<long long, unsigned int>>;

TEST(CDRSectorReader, DeviceReadsAreWholeSectorsAndFew)
{
    struct Case {
        const char* why;
        uint64_t offset;
        uint64_t length;
        Reads expected;  // device position and length of each read
    };
    const uint64_t base = 10 * 512;  // first sector 10
    // clang-format off
    const Case kCases[] = {
        {"aligned: straight into the caller's buffer", 1024, 4096, {{base + 1024, 4096}}},
        {"inside one sector", 100, 20, {{base, 512}}},
        {"small read across a sector boundary: one read", 500, 100, {{base, 1024}}},
        {"small ragged end: one read", 0, 1000, {{base, 1024}}},
        {"large ragged end: whole sectors, then the last one",
         0,
         100000,
         {{base, 99840}, {base + 99840, 512}}},
        {"large ragged start: a scratch span, then whole sectors",
         100,
         200000,
         {{base, 65536}, {base + 65536, 134144}, {base + 65536 + 134144, 512}}},
    };
    // clang-format on
    const std::vector<uint8_t> image = Image(1 << 20);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(image);
        CDRSectorReader reader(device.Get(), 512);
        std::vector<uint8_t> out(c.length, 0xEE);
        ASSERT_TRUE(reader.Read(10, c.offset, out.data(), c.length));
        EXPECT_EQ(out, Slice(image, base + c.offset, c.length));
        EXPECT_EQ(device->Reads(), c.expected);
    }
}

TEST(CDRSectorReader, WhatTheDeviceDoesNotDeliverReadsAsZeros)
{
    struct Case {
        const char* why;
        uint64_t firstSector;
        uint64_t length;
        uint64_t failFrom;  // device bytes whose reads fail
        uint64_t failLength;
        uint64_t stopAt;     // reads stop short at this device byte
        uint64_t zerosFrom;  // bytes of the request that read as zeros
        uint64_t zerosTo;
        uint64_t pastEnd;  // of them, past the device's end
    };
    const Case kCases[] = {
        {"failed read: only the bad sector is lost", 8, 8192, 4096, 512, UINT64_MAX, 0, 512, 0},
        {"short read", 8, 8192, 0, 0, 4096 + 1536, 1536, 8192, 0},
        {"request past the end of the device", 4, 16384, 0, 0, UINT64_MAX, 14336, 16384, 2048},
        {"small ragged read over a bad first sector", 8, 700, 4096, 1, UINT64_MAX, 0, 512, 0},
    };
    const std::vector<uint8_t> image = Image(16384);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(image);
        if (c.failLength > 0) device->FailReadsTouching(c.failFrom, c.failLength);
        if (c.stopAt != UINT64_MAX) device->StopReadsAt(c.stopAt);
        CDRSectorReader reader(device.Get(), 512);
        const uint64_t length = c.length;
        const uint64_t first = c.firstSector;
        std::vector<uint8_t> out(length, 0xEE);
        ASSERT_TRUE(reader.Read(first, 0, out.data(), length));
        std::vector<uint8_t> expected(length, 0);
        for (uint64_t i = 0; i < length; ++i) {
            const uint64_t position = first * 512 + i;
            if ((i < c.zerosFrom || i >= c.zerosTo) && position < image.size()) expected[i] = image[position];
        }
        EXPECT_EQ(out, expected);
        EXPECT_EQ(reader.GetPastEndBytes(), c.pastEnd);
    }
}

struct BadRun {
    uint64_t firstSector;
    uint64_t sectors;
};

bool InBadRuns(const std::vector<BadRun>& bad, uint64_t sector)
{
    for (const BadRun& run : bad) {
        if (sector >= run.firstSector && sector - run.firstSector < run.sectors) return true;
    }
    return false;
}

unsigned long long UnreadableSectorsOf(CMemoryFileHandle& device)
{
    tagFILE_HANDLE_READ_INFO info{};
    EXPECT_EQ(device.GetReadInfo(&info), 0);
    return info.unreadableSectors;
}

// Device reads that touched a bad sector: each can take a real drive seconds.
size_t FailingReads(CMemoryFileHandle& device, const std::vector<BadRun>& bad)
{
    size_t failing = 0;
    for (const auto& [position, length] : device.Reads()) {
        const uint64_t first = static_cast<uint64_t>(position) / 512;
        const uint64_t end = (static_cast<uint64_t>(position) + length + 511) / 512;
        bool touches = false;
        for (const BadRun& run : bad) touches |= first < run.firstSector + run.sectors && run.firstSector < end;
        failing += touches ? 1 : 0;
    }
    return failing;
}

// A failed device read is narrowed down: only the sectors that cannot be
// read are lost, on devices that fail a whole request for one bad sector and
// on those that deliver what lies before it. A damaged zone is stepped over
// in growing strides and each stride trimmed back to its last bad sector, so
// readable sectors beside the zone are kept; every lost sector is counted.
TEST(CDRSectorReader, BadSectorsLoseOnlyThemselves)
{
    struct Case {
        const char* why;
        std::vector<BadRun> bad;
        size_t maxFailingReads;  // device reads that touch a bad sector
        size_t maxReads;         // device reads one request may take
    };
    const uint64_t requestSectors = 2048;  // one 1 MiB request from sector 0
    const Case kCases[] = {
        {"one bad sector in the middle", {{1000, 1}}, 12, 40},
        {"first and last sector of the request", {{0, 1}, {2047, 1}}, 16, 80},
        {"scattered bad sectors; a pair starts a stride", {{3, 1}, {500, 2}, {1500, 1}}, 30, 200},
        {"eight bad sectors in a row", {{700, 8}}, 20, 60},
        {"a damaged zone is stepped over in growing strides", {{600, 300}}, 32, 300},
        {"a zone that ends the request", {{1500, 548}}, 32, 80},
    };
    const std::vector<uint8_t> image = Image(4 << 20);
    for (const bool deliverBefore : {false, true}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.why) + (deliverBefore ? ", device delivers before the bad place" : ""));
            CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(image);
            if (deliverBefore) device->DeliverBeforeFailures();
            uint64_t badSectors = 0;
            for (const BadRun& bad : c.bad) {
                device->FailReadsTouching(bad.firstSector * 512, bad.sectors * 512);
                badSectors += bad.sectors;
            }
            CDRSectorReader reader(device.Get(), 512);
            std::vector<uint8_t> out(requestSectors * 512, 0xEE);
            ASSERT_TRUE(reader.Read(0, 0, out.data(), out.size()));
            for (uint64_t sector = 0; sector < requestSectors; ++sector) {
                const std::vector<uint8_t> got(out.begin() + sector * 512, out.begin() + (sector + 1) * 512);
                if (InBadRuns(c.bad, sector)) {
                    ASSERT_EQ(got, std::vector<uint8_t>(512, 0)) << "sector " << sector;
                } else {
                    ASSERT_EQ(got, Slice(image, sector * 512, 512)) << "sector " << sector;
                }
            }
            EXPECT_EQ(UnreadableSectorsOf(*device), badSectors);
            EXPECT_LE(FailingReads(*device, c.bad), c.maxFailingReads);
            EXPECT_LE(device->Reads().size(), c.maxReads);
        }
    }
}

// A whole device read as a stream reads it, with damaged zones of many
// lengths and a stretch where bad and readable sectors alternate. A readable
// sector may read as zeros only where a stride passed over it between two
// failed reads; the read record counts every sector that reads as zeros.
TEST(CDRSectorReader, ReadableSectorsBesideDamageAreKeptAndLossesCounted)
{
    const uint64_t deviceSectors = 32768;  // 16 MiB
    std::vector<BadRun> bad;
    for (uint64_t zone = 0; zone < 12; ++zone) bad.push_back({500 + zone * 1500, 1 + zone * zone * 17 % 700});
    for (uint64_t sector = 20000; sector < 24000; sector += 3 + sector % 5) bad.push_back({sector, 1 + sector % 2});
    // A readable sector inside a zone at the start of a request, where
    // strides of 1, 2, 4 and 8 sectors fail and the last one passes over it.
    bad.push_back({26624, 8});
    bad.push_back({26633, 6});
    std::vector<bool> isBadSector(deviceSectors + 2048, false);
    for (const BadRun& run : bad) std::fill_n(isBadSector.begin() + run.firstSector, run.sectors, true);
    const std::vector<uint8_t> image = Image(deviceSectors * 512);
    for (const bool deliverBefore : {false, true}) {
        SCOPED_TRACE(deliverBefore ? "device delivers before the bad place" : "device fails whole requests");
        CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(image);
        if (deliverBefore) device->DeliverBeforeFailures();
        for (const BadRun& run : bad) device->FailReadsTouching(run.firstSector * 512, run.sectors * 512);
        CDRSectorReader reader(device.Get(), 512);
        std::vector<uint8_t> out(image.size(), 0xEE);
        const uint64_t requestBytes = 1 << 20;
        for (uint64_t offset = 0; offset < out.size(); offset += requestBytes) {
            ASSERT_TRUE(reader.Read(0, offset, out.data() + offset, requestBytes));
        }
        const std::vector<uint8_t> zeros(512, 0);
        uint64_t zeroSectors = 0;
        uint64_t passedOver = 0;
        uint64_t lastBad = UINT64_MAX;
        for (uint64_t sector = 0; sector < deviceSectors; ++sector) {
            const bool isBad = isBadSector[sector];
            if (isBad) lastBad = sector;
            const std::vector<uint8_t> got(out.begin() + sector * 512, out.begin() + (sector + 1) * 512);
            if (got == zeros) {
                ++zeroSectors;
                if (isBad) continue;
                // Passed over: a failed read before it and one after it in the same stride.
                ASSERT_GE(sector, 20000u) << "a readable sector beside a damaged zone reads as zeros: " << sector;
                ++passedOver;
                ASSERT_NE(lastBad, UINT64_MAX) << "sector " << sector;
                ASSERT_LT(sector - lastBad, 2048u) << "sector " << sector;
                bool badFollows = false;
                for (uint64_t next = sector + 1; next < sector + 2048 && !badFollows; ++next)
                    badFollows = isBadSector[next];
                ASSERT_TRUE(badFollows) << "sector " << sector;
            } else {
                ASSERT_FALSE(isBad) << "sector " << sector;
                ASSERT_EQ(got, Slice(image, sector * 512, 512)) << "sector " << sector;
            }
        }
        EXPECT_EQ(UnreadableSectorsOf(*device), zeroSectors);
        EXPECT_GT(passedOver, 0u) << "the case of a sector no read reached is not shown";
    }
}

TEST(CDRSectorReader, NothingIsReadPastTheDeviceEndAfterAFailure)
{
    const std::vector<uint8_t> image = Image(64 * 512);
    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(image);
    device->FailReadsTouching(10 * 512, 512);
    CDRSectorReader reader(device.Get(), 512);
    std::vector<uint8_t> out(4096 * 512, 0xEE);  // runs far past the 64-sector device
    ASSERT_TRUE(reader.Read(0, 0, out.data(), out.size()));
    std::vector<uint8_t> expected(out.size(), 0);
    std::copy(image.begin(), image.end(), expected.begin());
    std::fill(expected.begin() + 10 * 512, expected.begin() + 11 * 512, 0);
    EXPECT_EQ(out, expected);
    for (const auto& [position, length] : device->Reads()) EXPECT_LT(position, 64 * 512) << "read at " << position;
    EXPECT_LE(device->Reads().size(), 40u);
}

TEST(CDRSectorReader, SectorsNoDeviceHasReadAsZeros)
{
    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(Image(4096));
    CDRSectorReader reader(device.Get(), 512);
    std::vector<uint8_t> out(1024, 0xEE);
    ASSERT_TRUE(reader.Read(UINT64_MAX - 1, 512 * 4, out.data(), out.size())) << "sector number wraps";
    EXPECT_EQ(out, std::vector<uint8_t>(1024, 0));
    ASSERT_TRUE(reader.Read(UINT64_MAX / 512, 0, out.data(), out.size())) << "byte offset wraps";
    EXPECT_EQ(out, std::vector<uint8_t>(1024, 0));
    EXPECT_TRUE(device->Reads().empty());
    EXPECT_EQ(reader.GetPastEndBytes(), 2048u) << "none of it was delivered";

    CDRSectorReader noDevice(nullptr, 512);
    std::fill(out.begin(), out.end(), 0xEE);
    ASSERT_TRUE(noDevice.Read(0, 0, out.data(), out.size()));
    EXPECT_EQ(out, std::vector<uint8_t>(1024, 0));
}

// An image need not be a whole number of sectors: its last, partial sector
// is read and the rest of it is zeros.
TEST(CDRSectorReader, PartialLastSectorOfTheDeviceIsRead)
{
    struct Case {
        const char* why;
        uint64_t offset;
        uint64_t length;
    };
    const Case kCases[] = {
        {"the tail alone", 9728, 272},
        {"inside the tail", 9800, 100},
        {"the last sector whole", 9728, 512},
        {"everything in one read", 0, 10240},
        {"a large read over the end", 0, 1 << 20},
    };
    const std::vector<uint8_t> image = Image(10000);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(image);
        CDRSectorReader reader(device.Get(), 512);
        std::vector<uint8_t> out(c.length, 0xEE);
        ASSERT_TRUE(reader.Read(0, c.offset, out.data(), c.length));
        std::vector<uint8_t> expected(c.length, 0);
        for (uint64_t i = 0; i < c.length && c.offset + i < image.size(); ++i) expected[i] = image[c.offset + i];
        EXPECT_EQ(out, expected);
        // What lies past the image's last byte is missing, not read.
        const uint64_t end = c.offset + c.length;
        EXPECT_EQ(reader.GetPastEndBytes(), end > image.size() ? end - std::max<uint64_t>(c.offset, image.size()) : 0);
    }
}

TEST(CDRSectorReader, SectorSizeComesFromTheGeometry)
{
    EXPECT_EQ(CDRSectorReader::QueryBytesPerSector(CMemoryFileHandle::Make(Image(8192), 4096).Get()), 4096);
    EXPECT_EQ(CDRSectorReader::QueryBytesPerSector(nullptr), 512);
}

TEST(CDRSectorReader, RefusesSectorSizesNoDeviceHas)
{
    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(Image(8192));
    struct Case {
        const char* why;
        int bytesPerSector;
        bool accepted;
    };
    const Case kCases[] = {
        {"none", 0, false},
        {"negative", -512, false},
        {"below 512", 256, false},
        {"not a power of two", 520, false},
        // A huge size would make one ragged read allocate and clear that much.
        {"past 64 KiB", 0x2E000000, false},
        {"512", 512, true},
        {"4096", 4096, true},
        {"64 KiB", 64 * 1024, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        if (c.accepted) {
            EXPECT_NO_THROW(CDRSectorReader(device.Get(), c.bytesPerSector));
        } else {
            EXPECT_THROW(CDRSectorReader(device.Get(), c.bytesPerSector), CBaseException);
        }
    }
}

}  // namespace
}  // namespace NORV
