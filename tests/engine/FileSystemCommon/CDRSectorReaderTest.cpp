#include "FileSystemCommon/CDRSectorReader.h"

#include <gtest/gtest.h>

#include <cstdint>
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
        uint64_t stopAt;  // reads stop short at this device byte
        uint64_t zerosFrom;  // bytes of the request that read as zeros
        uint64_t zerosTo;
    };
    const Case kCases[] = {
        {"failed read of the whole request", 8, 8192, 4096, 512, UINT64_MAX, 0, 8192},
        {"short read", 8, 8192, 0, 0, 4096 + 1536, 1536, 8192},
        {"request past the end of the device", 4, 16384, 0, 0, UINT64_MAX, 14336, 16384},
        {"small ragged read that fails", 8, 700, 4096, 1, UINT64_MAX, 0, 700},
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
    }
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

    CDRSectorReader noDevice(nullptr, 512);
    std::fill(out.begin(), out.end(), 0xEE);
    ASSERT_TRUE(noDevice.Read(0, 0, out.data(), out.size()));
    EXPECT_EQ(out, std::vector<uint8_t>(1024, 0));
}

TEST(CDRSectorReader, SectorSizeComesFromTheGeometry)
{
    EXPECT_EQ(CDRSectorReader::QueryBytesPerSector(CMemoryFileHandle::Make(Image(8192), 4096).Get()), 4096);
    EXPECT_EQ(CDRSectorReader::QueryBytesPerSector(nullptr), 512);
    EXPECT_THROW(CDRSectorReader(nullptr, 0), CBaseException);
}

}  // namespace
}  // namespace NORV
