/*
 * Tests the zlib binding that is loaded at run time: InitCompressZLib binds a library by bare
 * soname, and uncompresszip inflates headerless deflate data through it. The Inflate helper passes
 * the buffer size in and takes the produced count back out through the same variable. The fixture
 * binds the library before each of its tests. The binding test expects nothing to be bound when it
 * starts, so it has to run before any RuntimeZlib fixture test in the same process.
 */
#include "ProductAdapter/DRRuntimeZlib.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "OfficeStreamBytes.h"

using namespace NORV;

namespace {

// "<a>" + 20 times "hello world " + "</a>", deflated at level 9 without header.
const std::vector<uint8_t> kHuffmanCoded = {0xB3, 0x49, 0xB4, 0xCB, 0x48, 0xCD, 0xC9, 0xC9, 0x57, 0x28, 0xCF, 0x2F,
                                            0xCA, 0x49, 0x51, 0x18, 0x09, 0x6C, 0x1B, 0xFD, 0x44, 0x3B, 0x00};

// Builds the text kHuffmanCoded inflates to: 3 + 20 × 12 + 4 = 247 bytes.
std::string ExpectedHuffmanText()
{
    std::string text = "<a>";
    for (int k = 0; k < 20; ++k) text += "hello world ";
    return text + "</a>";
}

// produced is in/out: the capacity on entry and the byte count on return. The result is
// uncompresszip's code, which is -1 while no library is bound.
int Inflate(const std::vector<uint8_t>& source, std::vector<char>& dest, unsigned long& produced)
{
    // Without this line the call would read whatever count the caller left in produced as the
    // capacity.
    produced = dest.size();
    return uncompresszip(dest.data(), &produced, reinterpret_cast<const char*>(source.data()), source.size());
}

class RuntimeZlib : public ::testing::Test {
protected:
    // Binding again after a library is already bound still returns 0, so this holds in every test.
    void SetUp() override { ASSERT_EQ(InitCompressZLib(kZlibSoname), 0); }
};

}  // namespace

TEST(RuntimeZlibBinding, LoadsOnlyBySonameAndKeepsTheFirstLibrary)
{
    // A null name is refused before anything is loaded.
    EXPECT_EQ(InitCompressZLib(nullptr), -1);
    std::vector<char> dest(16);
    unsigned long produced = 0;
    EXPECT_EQ(Inflate(RawDeflateStored(Bytes("abc")), dest, produced), -1) << "nothing bound yet";

    // Only a bare soname is accepted. A path is refused even when the file exists there.
    EXPECT_EQ(InitCompressZLib("./libz.so.1"), -1) << "a path with a folder is never loaded";
    EXPECT_EQ(InitCompressZLib("/usr/lib/libz.so.1"), -1);
    EXPECT_EQ(InitCompressZLib("libno-such-library.so.7"), -1);
    EXPECT_EQ(Inflate(RawDeflateStored(Bytes("abc")), dest, produced), -1);

    ASSERT_EQ(InitCompressZLib(kZlibSoname), 0);
    // Once a library is bound, later calls keep it and report success without loading the new
    // name.
    EXPECT_EQ(InitCompressZLib("libno-such-library.so.7"), 0) << "a bound library stays";
    EXPECT_EQ(Inflate(RawDeflateStored(Bytes("abc")), dest, produced), Z_OK);
    EXPECT_EQ(produced, 3u);
}

TEST_F(RuntimeZlib, InflatesRawDeflateData)
{
    std::vector<char> dest(1000);
    unsigned long produced = 0;
    ASSERT_EQ(Inflate(kHuffmanCoded, dest, produced), Z_OK);
    EXPECT_EQ(std::string(dest.data(), produced), ExpectedHuffmanText());

    // A stored block holds at most 65535 bytes, so 200000 bytes need at least four blocks.
    const std::vector<uint8_t> large(200000, 'x');  // several stored blocks
    dest.assign(large.size(), 0);
    ASSERT_EQ(Inflate(RawDeflateStored(large), dest, produced), Z_OK);
    EXPECT_EQ(produced, large.size());
}

TEST_F(RuntimeZlib, DamagedOrOversizedInputFails)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> source;
        size_t capacity;
        int expected;
    };
    std::vector<uint8_t> badLength = RawDeflateStored(Bytes("hello"));
    badLength[3] ^= 0xFF;  // length and its complement disagree
    std::vector<uint8_t> cut = kHuffmanCoded;
    // The first 10 of the 23 bytes end the stream inside its only block.
    cut.resize(10);
    const Case kCases[] = {
        {"block type 3 does not exist", {0x07, 0x00}, 100, Z_DATA_ERROR},
        {"stored length check fails", badLength, 100, Z_DATA_ERROR},
        {"input ends before the final block", cut, 1000, Z_DATA_ERROR},
        // The retries start afresh inside the stream, which then reads as damaged.
        {"output buffer too small", kHuffmanCoded, 10, Z_DATA_ERROR},
        {"capacity above the preview limit", kHuffmanCoded, kMaxInflateBytes + 1, Z_BUF_ERROR},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // The buffer is capped at 1000 bytes while produced still claims the full capacity. This
        // relies on the oversized case being refused with Z_BUF_ERROR because of its capacity.
        std::vector<char> dest(c.capacity > 1000 ? 1000 : c.capacity);
        unsigned long produced = c.capacity;
        EXPECT_EQ(
            uncompresszip(dest.data(), &produced, reinterpret_cast<const char*>(c.source.data()), c.source.size()),
            c.expected);
    }
}
