/*
 * Checks streams from CreateSectorStream, which expose a contiguous block of device sectors as
 * bytes. The Fixture maps 64 sectors starting at device sector 3 of a 64 KiB image, so stream
 * offset x is image byte 3 * 512 + x. Tests cover sector-aligned device reads, large reads split
 * into 32 MiB device reads, and unreadable sectors read as zeros. They also cover bound checks,
 * temp buffer sizing, refill and drop, GetSector, SetSize, GetInterface with its error record,
 * concurrency, sector numbers at the signed 64-bit limit, the device reference and refused
 * geometry. A last test checks damage counts past the device end across three stream kinds.
 */
#include "FileSystemCommon/CDRSectorStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DataRecoveryCommon/DRInterfaceNames.h"
#include "FileSystemCommon/IDRStreamDamage.h"
#include "IDRFileStreamTestKit.h"
#include "MemoryFileHandle.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

namespace NORV {
namespace {

using testkit::Image;
using testkit::ReadBytes;
using testkit::Slice;

using Stream = CDRRefPtr<IDRFileStream>;

// A stream over sectors 3 to 66 (32 KiB) of a 64 KiB image.
struct Fixture {
    std::vector<uint8_t> image = Image(65536);
    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(image);
    // Device, first sector 3, 64 sectors, 512 bytes per sector: 32768 bytes.
    Stream stream = Stream::Adopt(CreateSectorStream(device.Get(), 3, 64, 512));
};

TEST(CDRSectorStream, ReadsTheBytesOfItsSectors)
{
    struct Case {
        const char* why;
        long long offset;
        unsigned int length;
    };
    const Case kCases[] = {
        {"whole stream", 0, 32768},
        {"inside the first sector, from offset 100", 100, 50},
        {"across a sector boundary", 511, 2},
        {"several sectors, ragged both ends", 1000, 5000},
        {"last byte", 32767, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Fixture f;
        ASSERT_EQ(f.stream->GetSize(), 32768);
        int result = -1;
        EXPECT_EQ(ReadBytes(f.stream.Get(), c.offset, c.length, &result), Slice(f.image, 3 * 512 + c.offset, c.length));
        EXPECT_EQ(result, 0);
        // The device read begins at the sector holding the first byte: offset 1000 gives 1000 /
        // 512 * 512 = 512, so image byte 1536 + 512 = 2048.
        const long long firstSectorStart = 3 * 512 + c.offset / 512 * 512;
        EXPECT_EQ(f.device->Reads().front().first, firstSectorStart) << "reads start at a sector";
    }
}

TEST(CDRSectorStream, RequestsAbove32MiBAreServedInSeveralDeviceReads)
{
    // An 80 MiB read splits into device reads of 32, 32 and 16 MiB.
    const size_t size = 80u << 20;
    std::vector<uint8_t> image = Image(size);
    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(image);
    Stream stream = Stream::Adopt(CreateSectorStream(device.Get(), 0, size / 512, 512));
    int result = -1;
    EXPECT_TRUE(ReadBytes(stream.Get(), 0, static_cast<unsigned int>(size), &result) == image);
    EXPECT_EQ(result, 0);
    const std::vector<std::pair<long long, unsigned int>> expected = {
        {0, 32u << 20}, {32u << 20, 32u << 20}, {64u << 20, 16u << 20}};
    EXPECT_EQ(device->Reads(), expected);
}

TEST(CDRSectorStream, AnUnreadableSectorReadsAsZerosAndTheReadSucceeds)
{
    Fixture f;
    // Fails device reads touching image byte 3 * 512 + 4096, the start of stream sector 8.
    f.device->FailReadsTouching(3 * 512 + 4096, 1);
    int result = -1;
    const std::vector<uint8_t> bytes = ReadBytes(f.stream.Get(), 4000, 200, &result);
    EXPECT_EQ(result, 0);
    // The 96 bytes ahead of the bad sector come from the sector before it.
    std::vector<uint8_t> expected(200, 0);
    std::copy(f.image.begin() + 3 * 512 + 4000, f.image.begin() + 3 * 512 + 4096, expected.begin());
    EXPECT_EQ(bytes, expected);
}

TEST(CDRSectorStream, ReadsOutsideTheStreamAreRefused)
{
    struct Case {
        const char* why;
        long long offset;
        unsigned int length;
        bool nullBuffer;
        bool withTmpBuffer;
        int expected;
    };
    // 32760 + 10 passes 32768 and is refused. A zero-length read below the size returns 0. At
    // exactly the size it returns -1 without a temp buffer and 0 with one.
    const Case kCases[] = {
        {"null destination", 0, 10, true, false, -1},
        {"past the end", 32760, 10, false, false, -1},
        {"negative offset", -512, 10, false, false, -1},
        {"offset past any size", INT64_MAX, 10, false, false, -1},
        {"empty read below the size", 100, 0, false, false, 0},
        {"empty read at the size without a temp buffer", 32768, 0, false, false, -1},
        {"empty read at the size with a temp buffer", 32768, 0, false, true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Fixture f;
        if (c.withTmpBuffer) {
            ASSERT_TRUE(f.stream->SetTmpBufferSize(1024));
        }
        uint8_t buffer[16] = {};
        EXPECT_EQ(f.stream->Read(c.offset, c.nullBuffer ? nullptr : buffer, c.length), c.expected);
    }
}

TEST(CDRSectorStream, TmpBufferSizing)
{
    struct Case {
        const char* why;
        long long readFirstAt;  // sets the current offset; -1 none
        int firstSize;          // 0: no buffer before the call
        int size;
        bool expected;
        int sizeAfter;
    };
    // Sizes round down to whole 512 bytes (1000 gives 512) and a buffer never shrinks. Below 512
    // fails only without a buffer, and zero or negative releases it. A size beyond what remains
    // from the current offset fails and keeps the old buffer: after reading at 30000, under 2768
    // bytes remain, so 4096 is refused.
    const Case kCases[] = {
        {"rounded down to whole 512 bytes", -1, 0, 1000, true, 512},
        {"below 512 without a buffer", -1, 0, 100, false, 0},
        {"below 512 with a buffer: unchanged", -1, 1024, 100, true, 1024},
        {"never shrinks", -1, 4096, 1024, true, 4096},
        {"grows", -1, 1024, 4096, true, 4096},
        {"0 releases", -1, 1024, 0, true, 0},
        {"negative releases", -1, 1024, -1, true, 0},
        {"the whole stream", -1, 0, 32768, true, 32768},
        {"more than the rest of the stream", 30000, 0, 4096, false, 0},
        {"more than the rest keeps the old buffer", -1, 1024, 65536, false, 1024},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Fixture f;
        // The one-byte read moves the current offset the size limit is measured from.
        if (c.readFirstAt >= 0) ReadBytes(f.stream.Get(), c.readFirstAt, 1);
        if (c.firstSize > 0) {
            ASSERT_TRUE(f.stream->SetTmpBufferSize(c.firstSize));
        }
        EXPECT_EQ(f.stream->SetTmpBufferSize(c.size), c.expected);
        EXPECT_EQ(f.stream->GetTmpBufferSize(), c.sizeAfter);
    }
}

TEST(CDRSectorStream, TmpBufferTurnsSmallReadsIntoFewDeviceReads)
{
    Fixture f;
    // The read moves the current offset to 4096. Setting the size then fills 4096 bytes from there
    // in one device read.
    ReadBytes(f.stream.Get(), 4096, 10);  // the buffer is filled from here
    ASSERT_TRUE(f.stream->SetTmpBufferSize(4096));
    const size_t before = f.device->Reads().size();
    EXPECT_EQ(f.device->Reads().back(), std::make_pair(3LL * 512 + 4096, 4096u));
    // 128 reads of 32 bytes inside 4096..8191 must not touch the device.
    for (long long offset = 4096; offset < 8192; offset += 32) {
        ASSERT_EQ(ReadBytes(f.stream.Get(), offset, 32), Slice(f.image, 3 * 512 + offset, 32)) << offset;
    }
    EXPECT_EQ(f.device->Reads().size(), before) << "served from the buffer";
    // Past the buffer it refills; a read across its end takes both parts.
    EXPECT_EQ(ReadBytes(f.stream.Get(), 8000, 500), Slice(f.image, 3 * 512 + 8000, 500));
    // 8000..8191 come from the old buffer and the rest from one refill.
    EXPECT_EQ(f.device->Reads().size(), before + 1);
    EXPECT_EQ(f.stream->GetTmpBufferSize(), 4096);

    // Close to the end a refill loads only what the stream still has.
    EXPECT_EQ(ReadBytes(f.stream.Get(), 31000, 100), Slice(f.image, 3 * 512 + 31000, 100));
    // The refill near the end stops at the stream's last byte, 3 * 512 + 32768.
    EXPECT_EQ(f.device->Reads().back().first + f.device->Reads().back().second, 3 * 512 + 32768);
}

TEST(CDRSectorStream, AReadReachingTheEndDropsTheTmpBuffer)
{
    Fixture f;
    ASSERT_TRUE(f.stream->SetTmpBufferSize(4096));
    // A read reaching the end releases the buffer. Reads from the start then still work without
    // it.
    EXPECT_EQ(ReadBytes(f.stream.Get(), 32768 - 100, 100), Slice(f.image, 3 * 512 + 32768 - 100, 100));
    EXPECT_EQ(f.stream->GetTmpBufferSize(), 0);
    EXPECT_EQ(ReadBytes(f.stream.Get(), 0, 10), Slice(f.image, 3 * 512, 10));
}

TEST(CDRSectorStream, SizeSectorsAndInterfaces)
{
    Fixture f;
    EXPECT_EQ(f.stream->GetSector(0), 3);
    // 1024 / 512 = 2 sectors past start 3.
    EXPECT_EQ(f.stream->GetSector(1024), 5);
    EXPECT_EQ(f.stream->GetSector(-1), -1);
    // Shrinks the stream to 100 bytes, so 90 + 20 passes the end.
    EXPECT_TRUE(f.stream->SetSize(100));
    EXPECT_EQ(f.stream->GetSize(), 100);
    int result = 0;
    ReadBytes(f.stream.Get(), 90, 20, &result);
    EXPECT_EQ(result, -1) << "bounded by the new size";
    EXPECT_FALSE(f.stream->SetSize(-1));

    EXPECT_EQ(f.stream->GetInterface("IDRFileStreamInterface"), static_cast<void*>(f.stream.Get()));
    EXPECT_EQ(f.stream->GetInterface("IDRUnknownInterface"), static_cast<void*>(f.stream.Get()));
    // An unknown name returns null and records kErrGeneral with a message naming the interface.
    EXPECT_EQ(f.stream->GetInterface("IDRShareMemoryInterface"), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrGeneral);
    EXPECT_EQ(std::string(GetTarskException()->GetExceptionMsg()),
              "get interface name=\"IDRShareMemoryInterface\" not found");
}

TEST(CDRSectorStream, ConcurrentReadersGetTheirOwnBytes)
{
    // No lock and no temp buffer: ragged reads on several threads at once.
    Fixture f;
    // Expected bytes are the image shifted by the start sector.
    auto expected = [&](uint64_t offset, uint64_t length) { return Slice(f.image, 3 * 512 + offset, length); };
    EXPECT_EQ(testkit::WrongConcurrentReads(f.stream.Get(), 3000, expected), 0);
}

TEST(CDRSectorStream, SectorsNoDeviceHasAreNone)
{
    struct Case {
        const char* why;
        long long startSector;
        long long offset;
        long long expected;
    };
    // Start -5 has no device sector. INT64_MAX - 2 plus 1024 / 512 reaches INT64_MAX, and one
    // sector more overflows to -1. The 4096-byte device has none of these sectors, so reads give
    // zeros.
    const Case kCases[] = {
        {"negative start sector", -5, 0, -1},
        {"last sector below 2^63", INT64_MAX - 2, 1024, INT64_MAX},
        {"sector past 2^63", INT64_MAX - 2, 1536, -1},
    };
    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(Image(4096));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Stream stream = Stream::Adopt(CreateSectorStream(device.Get(), c.startSector, 8, 512));
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->GetSector(c.offset), c.expected);
        EXPECT_EQ(ReadBytes(stream.Get(), 0, 4096), std::vector<uint8_t>(4096, 0)) << "no device sector";
    }
}

TEST(CDRSectorStream, HoldsItsDeviceAndRefusesBadGeometry)
{
    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(Image(4096));
    Stream stream = Stream::Adopt(CreateSectorStream(device.Get(), 0, 8, 512));
    // Creating the stream adds one reference to the device, and Reset drops it.
    EXPECT_EQ(device->GetCount(), 2);
    stream.Reset();
    EXPECT_EQ(device->GetCount(), 1);

    // Cleared so the code checked next comes from this call.
    GetTarskException()->Clear();
    // Zero bytes per sector is refused. INT64_MAX sectors of 512 bytes pass 2^63, while a negative
    // count gives an empty stream.
    EXPECT_EQ(CreateSectorStream(device.Get(), 0, 8, 0), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrGeneral);
    EXPECT_EQ(CreateSectorStream(device.Get(), 0, INT64_MAX, 512), nullptr) << "size past 2^63 bytes";
    Stream empty = Stream::Adopt(CreateSectorStream(device.Get(), 0, -4, 512));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetSize(), 0);
}

}  // namespace
// A file of a truncated image runs past the device's end: the bytes there
// read as zeros and the stream says how many, whichever kind reads it.
TEST(CDRSectorStream, EveryDeviceStreamCountsBytesPastTheDeviceEnd)
{
    // The device has 16 sectors. Sectors 12..19 in the range and in run {12, 8} put four sectors,
    // 2048 bytes, past its end. The cluster stream expects 1024.
    const std::vector<uint8_t> image = Image(8192);  // 16 sectors
    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(image);
    const tagSECTOR_OR_CLUSER_NODE runs[] = {{4, 2}, {12, 8}};
    const unsigned long long clusters[] = {4, 12, 16};
    const struct {
        const char* why;
        IDRFileStream* stream;
        unsigned long long pastEnd;
    } kCases[] = {
        {"a sector range", CreateSectorStream(device.Get(), 12, 8, 512), 2048},
        {"sector runs", CreateSectorStreamEx(device.Get(), runs, 2), 2048},
        {"clusters of two sectors", CreateCluserIndexStream(device.Get(), clusters, 3, 2), 1024},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        const Stream stream = Stream::Adopt(c.stream);
        ASSERT_TRUE(stream);
        // The damage interface is reached by name through GetInterface. Its count grows as reads
        // meet bytes past the device end.
        auto* damage = static_cast<IDRStreamDamage*>(stream->GetInterface(kIDRStreamDamageInterface));
        ASSERT_TRUE(damage);
        ASSERT_EQ(ReadBytes(stream.Get(), 0, 512).size(), 512u);
        EXPECT_EQ(damage->GetDamagedBytes(), 0u) << "the first sector lies on the device";
        int result = -1;
        // The whole-stream read still returns 0 although part of it lies off the device.
        ReadBytes(stream.Get(), 0, static_cast<unsigned>(stream->GetSize()), &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(damage->GetDamagedBytes(), c.pastEnd);
    }
}

}  // namespace NORV
