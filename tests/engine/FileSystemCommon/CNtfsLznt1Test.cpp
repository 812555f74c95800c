/*
 * Tests CNtfsLznt1::Decompress, which decodes compressed input one chunk of kChunkBytes output at
 * a time and returns how many output bytes it produced. Each input chunk is a two-byte
 * little-endian header giving the body size minus one, then either stored bytes or groups of eight
 * tokens, each group after a flag byte whose set bits mark back-references. Helpers build literal
 * patterns and a chunk ending in one back-reference token. The tests check literal, stored and
 * overlapping chunks, how the token's split between displacement and length follows the position
 * in the chunk, damaged input leaving zeros after it, and output too short for a chunk.
 */
#include "FileSystemCommon/CNtfsLznt1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace NORV {
namespace {

constexpr size_t kChunk = CNtfsLznt1::kChunkBytes;

std::vector<uint8_t> Literals(size_t count)
{
    std::vector<uint8_t> bytes(count);
    // i % 23 plus a shift that changes every 23 bytes, so the pattern does not repeat at small
    // displacements.
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>('A' + i % 23 + (i / 23) % 7);
    return bytes;
}

// A compressed chunk: `literals` plain bytes, then one back-reference token;
// each group of eight tokens follows its flag byte.
std::vector<uint8_t> ChunkWithReference(const std::vector<uint8_t>& literals, uint16_t token)
{
    std::vector<uint8_t> body;
    size_t flagAt = 0;
    // One step past the literals, so the last step writes the token.
    for (size_t i = 0; i <= literals.size(); ++i) {
        // Every eighth token starts a new group, with its flag byte reserved as zero until a
        // reference sets a bit.
        if (i % 8 == 0) {
            flagAt = body.size();
            body.push_back(0x00);
        }
        if (i < literals.size()) {
            body.push_back(literals[i]);
        } else {
            // Bit i % 8 marks this token as a reference; with two literals the token is token 2
            // and the flag becomes 0x04.
            body[flagAt] = static_cast<uint8_t>(body[flagAt] | (1u << (i % 8)));
            // The token is stored low byte first.
            body.push_back(static_cast<uint8_t>(token));
            body.push_back(static_cast<uint8_t>(token >> 8));
        }
    }
    // The low bits hold the body size minus one; the 0xB000 bits are those the decoder reads as a
    // compressed chunk.
    const uint16_t header = static_cast<uint16_t>(0xB000 | (body.size() - 1));
    // The two bytes of the header, then the body.
    std::vector<uint8_t> chunk(2 + body.size());
    chunk[0] = static_cast<uint8_t>(header);
    chunk[1] = static_cast<uint8_t>(header >> 8);
    std::copy(body.begin(), body.end(), chunk.begin() + 2);
    return chunk;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& compressed, size_t outBytes, size_t* produced = nullptr)
{
    std::vector<uint8_t> out(outBytes, 0);
    // Returns the count produced; the output vector starts zeroed, so whatever the decoder does
    // not write stays zero.
    const size_t n = CNtfsLznt1::Decompress(ByteSpan(compressed), out.data(), out.size());
    if (produced) *produced = n;
    return out;
}

TEST(CNtfsLznt1, LiteralChunkFillsTheRestOfItsChunkWithZeros)
{
    // Header 0xB008: a nine-byte body of a zero flag and eight literals, then two zero bytes as
    // the next header.
    const std::vector<uint8_t> compressed = {0x08, 0xB0, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0, 0};
    size_t produced = 0;
    const std::vector<uint8_t> out = Decode(compressed, 2 * kChunk, &produced);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 8), "abcdefgh");
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 8, out.end()), std::vector<uint8_t>(2 * kChunk - 8, 0));
    // The first chunk counts whole, 4096 bytes, though only eight were literal; the zero header
    // stops before a second chunk.
    EXPECT_EQ(produced, kChunk) << "a zero header ends the input";
}

TEST(CNtfsLznt1, StoredChunkIsCopiedVerbatimAndTheNextChunkFollowsIt)
{
    // Header 0x3FFF without the 0xB000 bits: a stored chunk whose size field plus one is a whole
    // chunk, copied as it is.
    std::vector<uint8_t> compressed = {0xFF, 0x3F};
    const std::vector<uint8_t> stored = Literals(kChunk);
    compressed.insert(compressed.end(), stored.begin(), stored.end());
    // A second, compressed chunk of one literal that ends exactly where the
    // input does: it still decodes.
    compressed.insert(compressed.end(), {0x01, 0xB0, 0x00, 'z'});
    size_t produced = 0;
    const std::vector<uint8_t> out = Decode(compressed, 2 * kChunk, &produced);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + kChunk), stored);
    EXPECT_EQ(out[kChunk], 'z');
    EXPECT_EQ(produced, 2 * kChunk);
}

// Back-references at the positions where the split of the token between
// displacement and length changes; each points back to the chunk's start
// and copies 4 bytes (length field 1).
TEST(CNtfsLznt1, BackReferenceSplitFollowsThePositionInTheChunk)
{
    struct Case {
        const char* why;
        size_t position;
        uint16_t token;
    };
    // The top bits hold displacement minus one and the rest length minus three. At 17, 0x8001 puts
    // 16 in the five top bits, so displacement 17, and length 1 + 3 = 4. At 3000, 0xBB71 puts 2999
    // in twelve bits and 1 in four.
    const Case kCases[] = {
        {"position 1: 4 displacement bits", 1, 0x0001},
        {"position 16: still 4 bits", 16, 0xF001},
        {"position 17: 5 bits", 17, 0x8001},
        {"position 32: 5 bits", 32, 0xF801},
        {"position 33: 6 bits", 33, 0x8001},
        {"position 64: 6 bits", 64, 0xFC01},
        {"position 65: 7 bits", 65, 0x8001},
        {"position 1024: 10 bits", 1024, 0xFFC1},
        {"position 1025: 11 bits", 1025, 0x8001},
        {"position 2048: 11 bits", 2048, 0xFFE1},
        {"position 2049: 12 bits, 4 length bits", 2049, 0x8001},
        {"position 3000: 12 bits", 3000, 0xBB71},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        const std::vector<uint8_t> literals = Literals(c.position);
        const std::vector<uint8_t> out = Decode(ChunkWithReference(literals, c.token), kChunk);
        std::vector<uint8_t> expected(kChunk, 0);
        std::copy(literals.begin(), literals.end(), expected.begin());
        // Four bytes copied from the chunk's start to the position.
        for (size_t i = 0; i < 4; ++i) expected[c.position + i] = expected[i];
        EXPECT_EQ(out, expected);
    }
}

TEST(CNtfsLznt1, OverlappingReferenceRepeatsThePattern)
{
    // 'x', 'y', then displacement 2, length 9: "xy" repeated.
    const std::vector<uint8_t> out = Decode(ChunkWithReference({'x', 'y'}, 0x1006), kChunk);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 12), "xyxyxyxyxyx" + std::string(1, '\0'));
}

TEST(CNtfsLznt1, DamagedInputEndsDecodingWithZerosAfterIt)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> compressed;
        std::string kept;  // bytes decoded before the damage
        size_t produced;
    };
    const std::vector<uint8_t> four = {'p', 'q', 'r', 's'};
    std::vector<uint8_t> shortStored = {0xFE, 0x3F};
    shortStored.resize(2 + kChunk - 1, 'a');
    // 0x4000 at position 4 points five bytes back, before the start; 0x3FFF asks for 4098 bytes
    // past the chunk. Damage inside a compressed chunk still counts its whole chunk, while a bad
    // header or size counts nothing.
    const Case kCases[] = {
        {"reference as the first token", ChunkWithReference({}, 0x0000), "", kChunk},
        {"reference before the chunk's start", ChunkWithReference(four, 0x4000), "pqrs", kChunk},
        {"reference copying past the chunk's end", ChunkWithReference(four, 0x3FFF), "pqrs", kChunk},
        {"stored chunk whose size is not a whole chunk", shortStored, "", 0},
        {"chunk longer than the input", {0x10, 0xB0, 0x00, 'a', 'b', 'c'}, "", 0},
        {"header cut in two", {0x08}, "", 0},
        {"reference token cut in two", {0x02, 0xB0, 0x02, 'a', 0x01}, "a", kChunk},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        size_t produced = 0;
        const std::vector<uint8_t> out = Decode(c.compressed, 2 * kChunk, &produced);
        EXPECT_EQ(produced, c.produced);
        EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(c.kept.size())), c.kept);
        // Everything after the kept bytes, to the end of both chunks, must be zero.
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + static_cast<long>(c.kept.size()), out.end()),
                  std::vector<uint8_t>(2 * kChunk - c.kept.size(), 0));
    }
}

TEST(CNtfsLznt1, OutputShorterThanAChunkTakesNothing)
{
    const std::vector<uint8_t> compressed = {0x08, 0xB0, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    std::vector<uint8_t> out(kChunk - 1, 0);
    // One byte short of a chunk: nothing is produced and the buffer stays untouched.
    EXPECT_EQ(CNtfsLznt1::Decompress(ByteSpan(compressed), out.data(), out.size()), 0u);
    EXPECT_EQ(out, std::vector<uint8_t>(kChunk - 1, 0));
    // A null output is also refused, with 0 produced.
    EXPECT_EQ(CNtfsLznt1::Decompress(ByteSpan(compressed), nullptr, kChunk), 0u);
}

}  // namespace
}  // namespace NORV
