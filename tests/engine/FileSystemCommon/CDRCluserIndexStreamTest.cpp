/*
 * Checks CDRCluserIndexStream, which presents a list of 8-sector clusters on a memory device as
 * one stream, each cluster named by its first sector. Clusters are read in list order, or sorted
 * when built with listOrder false, and adjacent clusters share one device read. Sector lookup goes
 * through disk order. Tests cover partial reads, clusters beyond or overflowing the device, and
 * repeated or overlapping clusters. They also cover failing sectors, the temporary buffer, a
 * shortened size, creation limits and concurrent readers. CMemoryFileHandle records device reads
 * and can fail chosen ranges.
 */
#include "FileSystemCommon/CDRCluserIndexStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "IDRFileStreamTestKit.h"
#include "MemoryFileHandle.h"

namespace NORV {
namespace {

using testkit::Image;
using testkit::ReadBytes;

using Stream = CDRRefPtr<IDRFileStream>;
using Clusers = std::vector<unsigned long long>;
using Reads = std::vector<std::pair<long long, unsigned int>>;

// Bytes per cluster with 512-byte sectors; every fixture cluster is this long.
constexpr uint64_t kCluserBytes = 8 * 512;

// The clusters' bytes one after the other.
std::vector<uint8_t> Expected(const std::vector<uint8_t>& image, const Clusers& clusers, uint64_t offset,
                              uint64_t length)
{
    std::vector<std::pair<uint64_t, uint64_t>> pieces;
    // A cluster's number is its first sector, so its bytes start at first * 512.
    for (unsigned long long first : clusers) pieces.emplace_back(first * 512, kCluserBytes);
    return testkit::Laid(image, pieces, offset, length);
}

// A stream of 8-sector clusters over a 512 KiB image, in list order as the
// factory makes it or in disk order.
struct Fixture {
    Fixture(Clusers c, bool listOrder = true) : clusers(std::move(c))
    {
        // Sectors per cluster is 8; listOrder true matches what CreateCluserIndexStream builds, as
        // checked after the table.
        stream = Stream::Adopt(new CDRCluserIndexStream(device.Get(), clusers.data(),
                                                        static_cast<long long>(clusers.size()), 8, listOrder));
    }
    // 1024 sectors of 512 bytes, so clusters at sector 800 and up still fit below the end.
    std::vector<uint8_t> image = Image(512 * 1024);
    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(image);
    Clusers clusers;
    Stream stream;
};

TEST(CDRCluserIndexStream, ContiguousClustersAreOneDeviceRead)
{
    struct Case {
        const char* why;
        Clusers clusers;
        bool listOrder;
        Clusers readOrder;  // the clusters as the stream reads them
        Reads reads;
    };
    // clang-format off
    const Case kCases[] = {
        {"in order", {800, 808, 816}, true, {800, 808, 816}, {{800 * 512, 12288}}},
        {"disk order sorts them", {816, 800, 808}, false, {800, 808, 816}, {{800 * 512, 12288}}},
        {"list order keeps the file's order", {816, 800, 808}, true, {816, 800, 808},
         {{816 * 512, 4096}, {800 * 512, 8192}}},
        {"a gap splits the read", {800, 816}, true, {800, 816}, {{800 * 512, 4096}, {816 * 512, 4096}}},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Fixture f(c.clusers, c.listOrder);
        ASSERT_EQ(f.stream->GetSize(), static_cast<long long>(c.clusers.size() * kCluserBytes));
        EXPECT_EQ(ReadBytes(f.stream.Get(), 0, static_cast<unsigned>(f.stream->GetSize())),
                  Expected(f.image, c.readOrder, 0, c.readOrder.size() * kCluserBytes));
        // Reads holds each device request as offset and length. 800, 808 and 816 are 8 sectors
        // apart and come as one 12288-byte read, while 816 before 800 splits into 4096 then 8192
        // bytes.
        EXPECT_EQ(f.device->Reads(), c.reads);
    }
    Fixture factoryMade({});
    // The factory keeps list order, so 816 comes first.
    Stream listOrder = Stream::Adopt(CreateCluserIndexStream(factoryMade.device.Get(), Clusers{816, 800}.data(), 2, 8));
    EXPECT_EQ(ReadBytes(listOrder.Get(), 0, 8192), Expected(factoryMade.image, {816, 800}, 0, 8192));
}

TEST(CDRCluserIndexStream, PartialReadsInFileOrder)
{
    Fixture f({816, 800, 808, 24, 32});
    const long long offsets[] = {0, 4000, 100, 8192, 12000, 20000};
    for (long long offset : offsets) {
        for (unsigned int length : {1u, 96u, 5000u}) {
            // The stream is five clusters, 20480 bytes; reads past that are skipped.
            if (offset + length > 20480) continue;
            ASSERT_EQ(ReadBytes(f.stream.Get(), offset, length), Expected(f.image, f.clusers, offset, length))
                << offset << " " << length;
        }
    }
}

TEST(CDRCluserIndexStream, SectorsMapThroughDiskOrder)
{
    struct Case {
        const char* why;
        Clusers clusers;
        long long offset;
        long long expected;
    };
    const Case kCases[] = {
        {"first cluster in disk order", {816, 800, 808}, 0, 800},
        {"inside the second", {816, 800, 808}, 4096 + 600, 809},
        {"past the size", {816, 800, 808}, 12288, -1},
        {"negative", {816, 800, 808}, -1, -1},
        {"a repeated cluster counts once", {800, 800}, 4096, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Fixture f(c.clusers);
        // GetSector goes through disk order though the fixture keeps list order. Offset 4096 + 600
        // falls in the second sorted cluster, 808, one sector in, giving 809. A repeated cluster
        // is taken once, so {800, 800} has no sector at 4096.
        EXPECT_EQ(f.stream->GetSector(c.offset), c.expected);
    }
}

TEST(CDRCluserIndexStream, HostileClustersReadZerosWhereNoDeviceSectorIs)
{
    const uint64_t deviceSectors = 1024;  // the fixture's 512 KiB
    struct Case {
        const char* why;
        Clusers clusers;
        long long sectorOfFirstByte;  // in disk order
    };
    const Case kCases[] = {
        {"a cluster past the device end", {800, 5000}, 800},
        {"a cluster across the device end", {deviceSectors - 4, 8}, 8},
        {"a cluster whose sectors wrap past 2^64", {UINT64_MAX - 3, 8}, -1},
        {"a cluster whose byte offset passes 2^64", {UINT64_MAX / 512, 8}, 8},
        {"a cluster past 2^63 sectors", {1ull << 63, 8}, -1},
        {"overlapping clusters", {800, 804, 802}, 800},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Fixture f(c.clusers);
        std::vector<std::pair<uint64_t, uint64_t>> pieces;
        for (unsigned long long first : c.clusers) pieces.emplace_back(first, 8);
        // Each case must give no wrong bytes over 100 reads, where sectors beyond the device's
        // 1024 read as zeros. The first byte's sector follows disk order. Clusters whose sectors
        // wrap past 2^64, or that start past 2^63, leave it with no sector.
        EXPECT_EQ(testkit::WrongReadsOverSectors(f.stream.Get(), f.image, pieces, 100), 0);
        EXPECT_EQ(f.stream->GetSector(0), c.sectorOfFirstByte);
    }
}

TEST(CDRCluserIndexStream, RepeatedClustersInDiskOrderLeaveZeros)
{
    Fixture f({808, 800, 808}, false);
    ASSERT_EQ(f.stream->GetSize(), 12288);
    // Sorted, the repeated 808 adds no new bytes, so the last 4096 bytes of the 12288-byte stream
    // read as zeros.
    std::vector<uint8_t> expected = Expected(f.image, {800, 808}, 0, 12288);
    EXPECT_EQ(ReadBytes(f.stream.Get(), 0, 12288), expected);
}

TEST(CDRCluserIndexStream, AnUnreadableSectorOfAClusterReadsAsZeros)
{
    Fixture f({816, 800});
    // Only the first sector of cluster 816, the first in list order, fails. The read still returns
    // 0, and just those 512 bytes become zeros.
    f.device->FailReadsTouching(816 * 512, 1);
    std::vector<uint8_t> expected = Expected(f.image, f.clusers, 0, 8192);
    std::fill(expected.begin(), expected.begin() + 512, 0);  // the bad sector, not its whole cluster
    int result = -1;
    EXPECT_EQ(ReadBytes(f.stream.Get(), 0, 8192, &result), expected);
    EXPECT_EQ(result, 0);
}

TEST(CDRCluserIndexStream, TmpBufferHoldsWholeClustersInFileOrder)
{
    struct Case {
        const char* why;
        int firstSize;
        int size;
        bool expected;
        int sizeAfter;
    };
    const Case kCases[] = {
        {"rounded down to whole clusters", 0, 5000, true, 4096},
        {"below a cluster without a buffer", 0, 4000, false, 0},
        {"below a cluster with a buffer: unchanged", 8192, 4000, true, 8192},
        {"grows", 4096, 12288, true, 12288},
        {"larger than the stream", 0, 24576, false, 0},
        {"0 releases", 8192, 0, true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Fixture f({816, 800, 808, 24, 32});
        if (c.firstSize > 0) {
            ASSERT_TRUE(f.stream->SetTmpBufferSize(c.firstSize));
        }
        // Sizes round down to whole 4096-byte clusters. Below one cluster fails without a buffer
        // but keeps an existing one. Above the 20480-byte stream fails, and 0 drops the buffer.
        EXPECT_EQ(f.stream->SetTmpBufferSize(c.size), c.expected);
        EXPECT_EQ(f.stream->GetTmpBufferSize(), c.sizeAfter);
    }

    Fixture f({816, 800, 808, 24, 32});
    ASSERT_TRUE(f.stream->SetTmpBufferSize(8192));
    for (long long offset = 0; offset + 700 <= 20480; offset += 700) {
        ASSERT_EQ(ReadBytes(f.stream.Get(), offset, 700), Expected(f.image, f.clusers, offset, 700)) << offset;
    }
    // 29 reads of 700 bytes cover the stream; with an 8192-byte buffer the device should see fewer
    // than 10 requests.
    EXPECT_LT(f.device->Reads().size(), 10u) << "one refill per two clusters, not one read per request";
}

TEST(CDRCluserIndexStream, SizeSetToTheAttributeLength)
{
    Fixture f({816, 800});
    // Shortens the stream to 5000 bytes: a read ending at 5000 works, one ending at 5005 fails,
    // and offset 5000 has no sector.
    ASSERT_TRUE(f.stream->SetSize(5000));
    int result = -1;
    EXPECT_EQ(ReadBytes(f.stream.Get(), 4990, 10, &result), Expected(f.image, f.clusers, 4990, 10));
    EXPECT_EQ(result, 0);
    ReadBytes(f.stream.Get(), 4995, 10, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(f.stream->GetSector(5000), -1);
}

TEST(CDRCluserIndexStream, CreationRules)
{
    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(Image(4096));
    const Clusers clusers = {8};
    // Zero sectors per cluster is refused. INT64_MAX / 2 clusters of 8 sectors of 512 bytes
    // overflow a 63-bit size and are refused too. A null cluster list still gives an empty stream.
    EXPECT_EQ(CreateCluserIndexStream(device.Get(), clusers.data(), 1, 0), nullptr);
    EXPECT_EQ(CreateCluserIndexStream(device.Get(), clusers.data(), INT64_MAX / 2, 8), nullptr) << "size past 2^63";
    Stream empty = Stream::Adopt(CreateCluserIndexStream(device.Get(), nullptr, 4, 8));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetSize(), 0);
    Stream large =
        Stream::Adopt(CreateCluserIndexStream(CMemoryFileHandle::Make(Image(65536), 4096).Get(), clusers.data(), 1, 2));
    EXPECT_EQ(large->GetSize(), 8192) << "sector size from the device";
}

TEST(CDRCluserIndexStream, ConcurrentReadersGetTheirOwnBytes)
{
    Fixture f({816, 800, 808, 24, 32, 40, 100, 200, 208, 64});
    ASSERT_TRUE(f.stream->SetTmpBufferSize(8192));
    auto expected = [&](uint64_t offset, uint64_t length) { return Expected(f.image, f.clusers, offset, length); };
    EXPECT_EQ(testkit::WrongConcurrentReads(f.stream.Get(), 6000, expected), 0);
}

}  // namespace
}  // namespace NORV
