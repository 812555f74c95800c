/*
 * Checks the in-memory stream from CreateBufferIndexStream. It copies the caller's bytes at
 * creation, reads only inside them and keeps its size and reported buffer size fixed. It has no
 * device sectors. A constructor overload takes over a unique_ptr buffer instead. A null source
 * leaves a stream whose reads fail, and the factory refuses it.
 */
#include "FileSystemCommon/CDRBufferIndexStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

namespace NORV {
namespace {

using Stream = CDRRefPtr<IDRFileStream>;

TEST(CDRBufferIndexStream, ReadsAPrivateCopy)
{
    std::vector<unsigned char> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Stream stream = Stream::Adopt(CreateBufferIndexStream(data.data(), 10));
    ASSERT_TRUE(stream);
    // Changed after creation; the whole-read case still expects 4 at index 3, which shows the
    // stream reads its own copy.
    data[3] = 99;
    struct Case {
        const char* why;
        long long offset;
        unsigned int length;
        int expected;
    };
    const Case kCases[] = {
        {"whole", 0, 10, 0},
        {"tail", 7, 3, 0},
        {"empty at the end", 10, 0, 0},
        {"past the end", 8, 3, -1},
        {"negative offset", -2, 4, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<unsigned char> out(c.length + 1, 0xEE);  // never a null destination
        ASSERT_EQ(stream->Read(c.offset, out.data(), c.length), c.expected);
        if (c.expected == 0) {
            // data[k] is k + 1, so byte i of a read at offset must be offset + i + 1.
            for (unsigned int i = 0; i < c.length; ++i) EXPECT_EQ(out[i], c.offset + i + 1);
        }
    }
    unsigned char byte = 0;
    EXPECT_EQ(stream->Read(0, nullptr, 1), -1);
    EXPECT_EQ(stream->Read(3, &byte, 1), 0);
    EXPECT_EQ(byte, 4) << "the caller's later changes are not seen";
}

TEST(CDRBufferIndexStream, SizeAndTmpBufferAreFixed)
{
    const unsigned char data[300] = {};
    Stream stream = Stream::Adopt(CreateBufferIndexStream(data, 300));
    // SetSize reports success yet the size stays 300, and the buffer size reads back as the data
    // length rather than 4096.
    EXPECT_TRUE(stream->SetSize(10));
    EXPECT_EQ(stream->GetSize(), 300);
    EXPECT_TRUE(stream->SetTmpBufferSize(4096));
    EXPECT_EQ(stream->GetTmpBufferSize(), 300);
    EXPECT_EQ(stream->GetSector(0), -1);
}

TEST(CDRBufferIndexStream, TakesOverAnOwnedBuffer)
{
    std::unique_ptr<unsigned char[]> owned(new unsigned char[4]{9, 8, 7, 6});
    Stream stream = Stream::Adopt(new CDRBufferIndexStream(std::move(owned), 4));
    unsigned char out[2] = {};
    ASSERT_EQ(stream->Read(2, out, 2), 0);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 6);
}

TEST(CDRBufferIndexStream, WithoutDataEveryReadFails)
{
    Stream stream = Stream::Adopt(new CDRBufferIndexStream(static_cast<const void*>(nullptr), 50));
    unsigned char out[4] = {};
    EXPECT_EQ(stream->Read(0, out, 4), -1);

    // Cleared first so the code checked below comes from this call.
    GetTarskException()->Clear();
    EXPECT_EQ(CreateBufferIndexStream(nullptr, 50), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrBadPointer);
}

}  // namespace
}  // namespace NORV
