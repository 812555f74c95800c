/*
 * Tests the joined stream from CreateStreamIndexStream, which lays the streams of a tagSTREAM_NODE
 * array one after another and reads across them as one. Pieces are counting buffers, buffer
 * streams with null data whose reads fail, zero streams, sector streams over an in-memory device
 * and nested joined streams. The tests check reads across piece borders, zeros in place of failed
 * pieces, and the damage count reached through GetInterface. They also check sector lookup by
 * offset and that the joined stream takes over and later releases each piece's reference. Reads go
 * through testkit::ReadBytes, so bytes a read leaves untouched stay 0xEE.
 */
#include "FileSystemCommon/CDRStreamIndexStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FileSystemCommon/CDRBufferIndexStream.h"
#include "IDRFileStreamTestKit.h"
#include "MemoryFileHandle.h"

namespace NORV {
namespace {

using testkit::ReadBytes;
using Stream = CDRRefPtr<IDRFileStream>;

// size bytes counting up from first.
std::vector<uint8_t> CountingBytes(int first, int size)
{
    std::vector<uint8_t> bytes;
    // The cast wraps values modulo 256; in these tests offsets stay below 256, so a piece started
    // at first holds exactly the values of its stream offsets.
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(first + i));
    return bytes;
}

IDRFileStream* Counting(int first, int size)
{
    return CreateBufferIndexStream(CountingBytes(first, size).data(), size);
}

// A stream of the given size whose every read fails.
IDRFileStream* Failing(int size) { return new CDRBufferIndexStream(static_cast<const void*>(nullptr), size); }

// Sizes 0, 100 and 50: bytes 0..99 of the second, 100..149 of the third.
Stream ZeroHundredFifty()
{
    // The first piece has size zero and holds nothing, so offset 0 lands in the second piece; the
    // third counts on from 100, so every byte of the 150 equals its own offset.
    const tagSTREAM_NODE nodes[] = {{0, Counting(200, 0)}, {1, Counting(0, 100)}, {1, Counting(100, 50)}};
    return Stream::Adopt(CreateStreamIndexStream(nodes, 3));
}

TEST(CDRStreamIndexStream, ReadsItsPiecesInTurn)
{
    struct Case {
        const char* why;
        long long offset;
        unsigned int length;
        int expected;
    };
    // Reads must lie wholly inside the 150 bytes: 145 + 10 = 155 is refused with -1 rather than
    // cut short, as is any negative offset.
    const Case kCases[] = {
        {"across the second and third", 90, 20, 0},
        {"from 0: starts in the second, the empty first holds nothing", 0, 10, 0},
        {"whole", 0, 150, 0},
        {"back to the start after the end", 140, 10, 0},
        {"last byte", 149, 1, 0},
        {"past the end", 145, 10, -1},
        {"negative offset", -1, 2, -1},
    };
    Stream stream = ZeroHundredFifty();
    ASSERT_EQ(stream->GetSize(), 150);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        int result = 0;
        const std::vector<uint8_t> bytes = ReadBytes(stream.Get(), c.offset, c.length, &result);
        EXPECT_EQ(result, c.expected);
        // Only successful reads compare bytes; a refused read's buffer is not checked.
        if (c.expected == 0) {
            // For example, 90 and 20 expect values 90..109: ten from the second piece, then ten
            // from the third.
            EXPECT_EQ(bytes, CountingBytes(static_cast<int>(c.offset), static_cast<int>(c.length)));
        }
    }
    // A null output buffer is refused even for one byte.
    EXPECT_EQ(stream->Read(0, nullptr, 1), -1);
    EXPECT_FALSE(stream->SetTmpBufferSize(4096));
    EXPECT_EQ(stream->GetTmpBufferSize(), -1);
}

TEST(CDRStreamIndexStream, AFailingPieceReadsAsZeros)
{
    // The failing middle piece covers offsets 100..149 and the third piece counts on from 150.
    const tagSTREAM_NODE nodes[] = {{1, Counting(0, 100)}, {1, Failing(50)}, {1, Counting(150, 50)}};
    Stream stream = Stream::Adopt(CreateStreamIndexStream(nodes, 3));
    std::vector<uint8_t> expected = CountingBytes(90, 80);
    // Reading 90..169, buffer indexes 10..59 are offsets 100..149 in the failed piece; they come
    // back as zeros and the read still returns 0.
    std::fill(expected.begin() + 10, expected.begin() + 60, 0);
    int result = -1;
    EXPECT_EQ(ReadBytes(stream.Get(), 90, 80, &result), expected);
    EXPECT_EQ(result, 0);

    // Growing the size to 260 puts 60 bytes past the 200 the pieces hold.
    ASSERT_TRUE(stream->SetSize(260));
    expected = CountingBytes(190, 70);
    // Offsets 190..199 come from the third piece; from index 10 on, the bytes past the pieces read
    // as zeros.
    std::fill(expected.begin() + 10, expected.end(), 0);
    EXPECT_EQ(ReadBytes(stream.Get(), 190, 70), expected) << "past the pieces";
}

unsigned long long DamageOf(IDRFileStream* stream)
{
    // EXPECT_NE records a missing interface but lets the test go on, so 0 is returned instead of
    // dereferencing null.
    auto* damage = static_cast<IDRStreamDamage*>(stream->GetInterface("IDRStreamDamageInterface"));
    EXPECT_NE(damage, nullptr);
    return damage ? damage->GetDamagedBytes() : 0;
}

// A failed piece still reads as zeros and the read succeeds, but the stream
// counts what it could not deliver, so that a copy of the file is known to be
// damaged; a joined stream made of joined streams counts its pieces' damage.
TEST(CDRStreamIndexStream, FailedPiecesAreCountedAsDamage)
{
    struct Case {
        const char* why;
        long long offset;
        unsigned int length;
        unsigned long long damage;  // after this read
    };
    // The count is cumulative: 120..129 adds 10; 90..169 adds the 50 failed bytes 100..149, giving
    // 60; 190 + 20 runs past 200 and is refused, adding nothing; reading 100..149 again counts its
    // 50 bytes a second time, giving 110.
    const Case kCases[] = {
        {"sound pieces only", 0, 100, 0},
        {"part of the failed piece", 120, 10, 10},
        {"across all three pieces", 90, 80, 60},
        {"refused read counts nothing", 190, 20, 60},
        {"read again: counted again", 100, 50, 110},
    };
    const tagSTREAM_NODE nodes[] = {{1, Counting(0, 100)}, {1, Failing(50)}, {1, Counting(150, 50)}};
    Stream stream = Stream::Adopt(CreateStreamIndexStream(nodes, 3));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        ReadBytes(stream.Get(), c.offset, c.length);
        EXPECT_EQ(DamageOf(stream.Get()), c.damage);
    }

    const tagSTREAM_NODE inner[] = {{1, Failing(30)}, {1, Counting(0, 20)}};
    // The outer stream is 50 inner bytes (30 failing, 20 counting) plus 5 failing bytes, 55 in
    // all.
    const tagSTREAM_NODE outer[] = {{2, CreateStreamIndexStream(inner, 2)}, {1, Failing(5)}};
    Stream nested = Stream::Adopt(CreateStreamIndexStream(outer, 2));
    ReadBytes(nested.Get(), 0, 55);
    EXPECT_EQ(DamageOf(nested.Get()), 35u) << "30 bytes of the inner piece, 5 of its own";

    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(std::vector<uint8_t>(4096, 1));
    // A sector stream over a healthy in-memory device, used only to ask for its damage count.
    Stream sectors = Stream::Adopt(CreateSectorStream(device.Get(), 0, 8, 512));
    EXPECT_EQ(DamageOf(sectors.Get()), 0u) << "every stream answers; a sector stream counts in the read record";
}

TEST(CDRStreamIndexStream, SectorsComeFromThePieces)
{
    CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(std::vector<uint8_t>(8192, 1));
    const tagSTREAM_NODE nodes[] = {{1, Counting(0, 100)}, {4, CreateSectorStream(device.Get(), 7, 2, 512)}};
    Stream stream = Stream::Adopt(CreateStreamIndexStream(nodes, 2));
    // Offsets 0..99 fall in the buffer piece, which reports no sector.
    EXPECT_EQ(stream->GetSector(0), -1) << "a buffer piece has no sector";
    EXPECT_EQ(stream->GetSector(100), 7);
    // 600 bytes into the sector piece is past its first 512, so the second sector is reported: 7 +
    // 1.
    EXPECT_EQ(stream->GetSector(100 + 600), 8);
    // The sector piece holds 2 × 512 = 1024 bytes, so offset 1024 into it lies past its end.
    EXPECT_EQ(stream->GetSector(100 + 1024), -1);
    EXPECT_EQ(stream->GetSector(-1), -1);
}

TEST(CDRStreamIndexStream, TakesOverTheCallersReferences)
{
    IDRFileStream* piece = Counting(0, 10);
    IDRReference* counter = dynamic_cast<IDRReference*>(piece);
    // The creation reference plus this one make the count 2 before the stream is built.
    counter->AddRef();  // the test's own, to watch the count
    // Null streams in the array are skipped, so the size is only the one real piece's 10 bytes.
    const tagSTREAM_NODE nodes[] = {{1, nullptr}, {1, piece}, {1, nullptr}};
    Stream stream = Stream::Adopt(CreateStreamIndexStream(nodes, 3));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetSize(), 10);
    // Still 2: the stream kept the creation reference instead of adding one of its own.
    EXPECT_EQ(counter->GetCount(), 2);
    stream.Reset();
    // Releasing the joined stream dropped the piece's creation reference, leaving only the test's.
    EXPECT_EQ(counter->GetCount(), 1);
    counter->Release();

    // A null node array still yields a usable stream, of size zero, despite the count of 3.
    Stream empty = Stream::Adopt(CreateStreamIndexStream(nullptr, 3));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetSize(), 0);
}

TEST(CDRStreamIndexStream, PieceSizeAndRelease)
{
    // GetStreamNodeSize reports the piece stream's size, not anything taken from the node's first
    // field.
    tagSTREAM_NODE piece = {5, CreateZeroStream(300)};
    EXPECT_EQ(GetStreamNodeSize(&piece), 300);
    // ClearStreamNode releases the stream and nulls the pointer, after which the size reads -1.
    ClearStreamNode(&piece);
    EXPECT_EQ(piece.stream, nullptr);
    EXPECT_EQ(GetStreamNodeSize(&piece), -1);
    // Clearing an already cleared node and passing null are both tolerated.
    ClearStreamNode(&piece);
    ClearStreamNode(nullptr);
    EXPECT_EQ(GetStreamNodeSize(nullptr), -1);
}

}  // namespace
}  // namespace NORV
