/*
 * Checks streams from CreateSectorStreamEx, which lay a list of sector runs end to end over a
 * memory device. Each test builds a Fixture: a 64 KiB image (128 sectors of 512 bytes), a device
 * over it and the stream over the given runs. It then compares the stream's bytes with Expected,
 * which concatenates the runs' byte ranges of the image. Other tests cover the range form (two
 * zero-count nodes), refused sizes, a raised size, hostile run numbers, positioning among many
 * runs, failing device reads, the temp buffer, the device's sector size and concurrent readers.
 */
#include "FileSystemCommon/CDRSectorStreamEx.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "IDRFileStreamTestKit.h"
#include "MemoryFileHandle.h"

namespace NORV {
namespace {

using testkit::Image;
using testkit::ReadBytes;

using Stream = CDRRefPtr<IDRFileStream>;
using Runs = std::vector<tagSECTOR_OR_CLUSER_NODE>;

// The stream's bytes as the runs lay them out.
std::vector<uint8_t> Expected(const std::vector<uint8_t>& image, const Runs& runs, uint64_t offset, uint64_t length,
                              uint64_t bytesPerSector = 512)
{
    // Each run becomes a byte range of the image, in list order, so stream offset 0 is the first
    // run's first byte.
    std::vector<std::pair<uint64_t, uint64_t>> pieces;
    for (const tagSECTOR_OR_CLUSER_NODE& run : runs) {
        pieces.emplace_back(run.startSector * bytesPerSector, run.sectorCount * bytesPerSector);
    }
    return testkit::Laid(image, pieces, offset, length);
}

struct Fixture {
    explicit Fixture(Runs r) : runs(std::move(r)) {}
    // Members initialise in declaration order, so runs is filled before stream takes runs.data().
    std::vector<uint8_t> image = Image(65536);
    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(image);
    Runs runs;
    Stream stream = Stream::Adopt(CreateSectorStreamEx(device.Get(), runs.data(), static_cast<long long>(runs.size())));
    // Reaches the concrete stream for IsRangeForm.
    CDRSectorStreamEx* Ex() { return dynamic_cast<CDRSectorStreamEx*>(stream.Get()); }
};

TEST(CDRSectorStreamEx, RunListReadsRunAfterRun)
{
    struct Case {
        const char* why;
        long long offset;
        unsigned int length;
    };
    const Case kCases[] = {
        {"whole stream", 0, 3072},
        {"across the two runs", 2000, 100},
        {"inside the second run", 2100, 900},
        {"last byte", 3071, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // Four plus two sectors give 3072 bytes. Stream bytes 0..2047 come from device sectors
        // 100..103 and 2048..3071 from 50..51, so the read at 2000 crosses the join.
        Fixture f({{100, 4}, {50, 2}});
        ASSERT_EQ(f.stream->GetSize(), 3072);
        ASSERT_FALSE(f.Ex()->IsRangeForm());
        int result = -1;
        EXPECT_EQ(ReadBytes(f.stream.Get(), c.offset, c.length, &result),
                  Expected(f.image, f.runs, c.offset, c.length));
        EXPECT_EQ(result, 0);
    }
}

TEST(CDRSectorStreamEx, PositionsForwardAndBackward)
{
    // The {0, 0} node holds no sectors. The total is 4 + 2 + 3 sectors = 4608 bytes, so every
    // offset here plus 100 stays inside. The offsets jump forward and back between runs.
    Fixture f({{100, 4}, {0, 0}, {50, 2}, {7, 3}});
    const long long offsets[] = {2500, 10, 3500, 2048, 0, 4000, 1};
    for (long long offset : offsets) {
        ASSERT_EQ(ReadBytes(f.stream.Get(), offset, 100), Expected(f.image, f.runs, offset, 100)) << offset;
    }
    // Bytes 2500..2599 lie wholly in the second run, so the second device read belongs to offset
    // 10 and must start at device sector 100.
    EXPECT_EQ(f.device->Reads()[1].first, 100 * 512) << "offset 10 after 2500 lands in the first run";
}

TEST(CDRSectorStreamEx, Sectors)
{
    struct Case {
        const char* why;
        Runs runs;
        long long offset;
        long long expected;
    };
    // Byte 2047 is the last of the first run (100 + 3), and 2048 the first of the second (50).
    // Zero-count nodes are skipped. In range form {10,0},{20,0} covers sectors 10..19, so 1024
    // maps to 12 and 5120 lies past it.
    const Case kCases[] = {
        {"first run", {{100, 4}, {50, 2}}, 2047, 103},
        {"second run", {{100, 4}, {50, 2}}, 2048, 50},
        {"past the runs", {{100, 4}, {50, 2}}, 3072, -1},
        {"negative", {{100, 4}, {50, 2}}, -1, -1},
        {"empty runs between", {{100, 0}, {100, 4}, {9, 0}, {50, 2}}, 2048, 50},
        {"range form", {{10, 0}, {20, 0}}, 1024, 12},
        {"range form, past the range", {{10, 0}, {20, 0}}, 5120, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Fixture f(c.runs);
        EXPECT_EQ(f.stream->GetSector(c.offset), c.expected);
    }
}

TEST(CDRSectorStreamEx, RangeAndEmptyForms)
{
    struct Case {
        const char* why;
        Runs runs;
        bool range;
        long long size;
    };
    // Only two zero-count nodes with a rising start form a range, (20 - 10) * 512 = 5120 bytes.
    // Falling or equal starts give an empty stream. With a counted node the list form applies and
    // {10,0} adds nothing.
    const Case kCases[] = {
        {"two empty nodes, increasing: a range", {{10, 0}, {20, 0}}, true, 5120},
        {"two empty nodes, decreasing: an empty list", {{20, 0}, {10, 0}}, false, 0},
        {"two empty nodes, equal: an empty list", {{10, 0}, {10, 0}}, false, 0},
        {"a counted node is a list", {{10, 0}, {20, 1}}, false, 512},
        {"no nodes", {}, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Fixture f(c.runs);
        ASSERT_TRUE(f.stream);
        EXPECT_EQ(f.Ex()->IsRangeForm(), c.range);
        EXPECT_EQ(f.stream->GetSize(), c.size);
    }
    Fixture range({{10, 0}, {20, 0}});
    // A read in range form matches a single run {10, 10}.
    EXPECT_EQ(ReadBytes(range.stream.Get(), 100, 5000), Expected(range.image, {{10, 10}}, 100, 5000));

    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(Image(512));
    // A null node pointer with a nonzero count still gives a stream, of size 0.
    Stream empty = Stream::Adopt(CreateSectorStreamEx(device.Get(), nullptr, 3));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetSize(), 0);
    // A range from 0 to UINT64_MAX sectors needs more than 2^63 bytes, so creation fails.
    const tagSECTOR_OR_CLUSER_NODE huge[] = {{0, 0}, {UINT64_MAX, 0}};
    EXPECT_EQ(CreateSectorStreamEx(device.Get(), huge, 2), nullptr) << "size past 2^63 bytes";
    // The two counts sum past 2^64.
    const tagSECTOR_OR_CLUSER_NODE hugeRuns[] = {{0, UINT64_MAX / 2}, {0, UINT64_MAX / 2 + 2}};
    EXPECT_EQ(CreateSectorStreamEx(device.Get(), hugeRuns, 2), nullptr) << "run sum wraps";
}

TEST(CDRSectorStreamEx, RunsEndingBeforeARaisedSizeReadAsZeros)
{
    Fixture f({{100, 4}, {50, 2}});
    // The size grows from 3072 to 4096 bytes with no runs added. A read starting at 3000 succeeds
    // with zeros after 3072, while one starting at 3500 has no run at all and fails.
    ASSERT_TRUE(f.stream->SetSize(4096));
    int result = -1;
    EXPECT_EQ(ReadBytes(f.stream.Get(), 3000, 200, &result), Expected(f.image, f.runs, 3000, 200));
    EXPECT_EQ(result, 0);
    ReadBytes(f.stream.Get(), 3500, 10, &result);
    EXPECT_EQ(result, -1) << "no run holds the offset";
}

TEST(CDRSectorStreamEx, HostileRunsReadZerosWhereNoDeviceSectorIs)
{
    struct Case {
        const char* why;
        Runs runs;
        long long sectorOfFirstByte;
    };
    // The device has 128 sectors, so 1000 and 126..129 lie past or across its end. GetSector
    // reports a run's start while it fits a signed 64-bit value (UINT64_MAX / 512 does) and -1 for
    // UINT64_MAX - 1 and 2^63.
    const Case kCases[] = {
        {"a run past the device end", {{100, 4}, {1000, 2}}, 100},
        {"a run across the device end", {{126, 4}, {3, 1}}, 126},
        {"a run whose sectors wrap past 2^64", {{UINT64_MAX - 1, 4}, {3, 1}}, -1},
        {"a run whose byte offset passes 2^64", {{UINT64_MAX / 512, 2}, {3, 1}}, UINT64_MAX / 512},
        {"a run past 2^63 sectors", {{1ull << 63, 2}, {3, 1}}, -1},
        {"empty runs around and between", {{0, 0}, {5, 0}, {100, 2}, {7, 0}, {40, 1}, {0, 0}}, 100},
        {"overlapping runs", {{100, 4}, {102, 4}, {101, 1}}, 100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Fixture f(c.runs);
        ASSERT_TRUE(f.stream);
        std::vector<std::pair<uint64_t, uint64_t>> pieces;
        for (const tagSECTOR_OR_CLUSER_NODE& run : c.runs) pieces.emplace_back(run.startSector, run.sectorCount);
        // The runs are passed in sectors. The kit reads 300 times and counts reads whose bytes
        // differ from the image where it has the sector.
        EXPECT_EQ(testkit::WrongReadsOverSectors(f.stream.Get(), f.image, pieces, 300), 0);
        EXPECT_EQ(f.stream->GetSector(0), c.sectorOfFirstByte);
    }
}

TEST(CDRSectorStreamEx, ManyRunsArePositionedWithoutAWalk)
{
    // 2^18 one-sector runs in reverse disk order: stream sector i is device sector n - 1 - i.
    const uint64_t n = 1 << 18;
    Runs runs(n);
    for (uint64_t i = 0; i < n; ++i) runs[i] = {n - 1 - i, 1};
    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(Image(n * 512));
    Stream stream = Stream::Adopt(CreateSectorStreamEx(device.Get(), runs.data(), static_cast<long long>(n)));
    ASSERT_EQ(stream->GetSize(), static_cast<long long>(n * 512));
    // Roughly 37,450 lookups over 2^18 runs must finish inside 10 seconds, which a scan of the
    // runs on each lookup is not expected to meet.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (uint64_t i = 0; i < n; i += 7) {
        // 40503 is odd and n a power of two, so distinct i give distinct stream sectors, scattered
        // across the stream.
        const uint64_t streamSector = (i * 40503) % n;  // jumps back and forth
        ASSERT_EQ(stream->GetSector(static_cast<long long>(streamSector * 512 + 3)),
                  static_cast<long long>(n - 1 - streamSector));
        uint8_t byte = 0;
        ASSERT_EQ(stream->Read(static_cast<long long>(streamSector * 512 + 3), &byte, 1), 0);
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "positioning walks the runs";
    }
}

TEST(CDRSectorStreamEx, FailedRunReadsGiveZeros)
{
    Fixture f({{100, 4}, {50, 2}});
    // Device reads touching the first byte of sector 50 fail. The read 1500..2499 meets the second
    // run at stream byte 2048, so bytes 548 onward become zeros, and the read still reports 0.
    f.device->FailReadsTouching(50 * 512, 1);
    std::vector<uint8_t> expected = Expected(f.image, f.runs, 1500, 1000);
    std::fill(expected.begin() + 548, expected.end(), 0);
    int result = -1;
    EXPECT_EQ(ReadBytes(f.stream.Get(), 1500, 1000, &result), expected);
    EXPECT_EQ(result, 0);
}

TEST(CDRSectorStreamEx, TmpBufferSurvivesTheEndAndReadsAcrossRuns)
{
    // Nine sectors give 4608 bytes. The read at 4508 ends exactly there, yet the buffer keeps its
    // size.
    Fixture f({{100, 4}, {50, 2}, {7, 3}});
    ASSERT_TRUE(f.stream->SetTmpBufferSize(1024));
    for (long long offset = 0; offset + 300 <= 4608; offset += 300) {
        ASSERT_EQ(ReadBytes(f.stream.Get(), offset, 300), Expected(f.image, f.runs, offset, 300)) << offset;
    }
    EXPECT_EQ(ReadBytes(f.stream.Get(), 4508, 100), Expected(f.image, f.runs, 4508, 100));
    EXPECT_EQ(f.stream->GetTmpBufferSize(), 1024) << "kept after a read that reaches the end";
    // 1 MiB is more than the stream holds, so the call fails and the old buffer stays.
    EXPECT_FALSE(f.stream->SetTmpBufferSize(1 << 20));
    EXPECT_EQ(f.stream->GetTmpBufferSize(), 1024);
}

TEST(CDRSectorStreamEx, SectorSizeComesFromTheDevice)
{
    std::vector<uint8_t> image = Image(65536);
    // The device reports 4096-byte sectors, so three sectors make 12288 bytes and byte 4096 is the
    // first of device sector 1.
    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(image, 4096);
    const Runs runs = {{3, 1}, {1, 2}};
    Stream stream = Stream::Adopt(CreateSectorStreamEx(device.Get(), runs.data(), 2));
    ASSERT_EQ(stream->GetSize(), 3 * 4096);
    EXPECT_EQ(ReadBytes(stream.Get(), 4000, 5000), Expected(image, runs, 4000, 5000, 4096));
    EXPECT_EQ(stream->GetSector(4096), 1);
}

TEST(CDRSectorStreamEx, ConcurrentReadersGetTheirOwnBytes)
{
    // 73 sectors in four runs with a 2048-byte buffer. Each thread's bytes are checked against
    // Expected at its own offset and length.
    Fixture f({{100, 20}, {50, 10}, {7, 3}, {60, 40}});
    ASSERT_TRUE(f.stream->SetTmpBufferSize(2048));
    auto expected = [&](uint64_t offset, uint64_t length) { return Expected(f.image, f.runs, offset, length); };
    EXPECT_EQ(testkit::WrongConcurrentReads(f.stream.Get(), 3000, expected), 0);
}

}  // namespace
}  // namespace NORV
