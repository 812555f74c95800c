// Handle and file streams: sizes, cutting, copying, and what they do over a
// bad descriptor or a source that ends early.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "CVelmoraFileStream.h"
#include "TestFolder.h"

namespace {

using namespace VelmoraBased;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, because the
// stream iterator starts at its end.
std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes cycle through 23 letters. A 61440-byte block written at the wrong offset would not line
// up, since 61440 is 7 past a multiple of 23.
std::string Pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 23);
    return text;
}

TEST(CVelmoraStreamTest, CopyFromCopiesInBlocksAndFailsOnAShortSource)
{
    CTestFolder folder;
    // 150000 bytes is two whole 61440-byte blocks (122880) plus 27120.
    const std::string content = Pattern(150000);  // more than two blocks
    const std::string sourcePath = folder.Write("source.bin", content);
    struct Case {
        const char* why;
        long long count;
        long long expected;
        size_t copiedBytes;
    };
    // Count 0 rewinds and copies everything. A positive count copies that many bytes from the
    // current position. A count past the end returns -1 but keeps the 122880 bytes of whole blocks
    // already written.
    const Case cases[] = {
        {"0 copies the whole source from its start", 0, 150000, 150000},
        {"a count from the current position", 5, 5, 5},
        {"a negative count", -1, -1, 0},
        {"a source that ends early: the whole blocks before stay", 150001, -1, 2 * 61440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CVelmoraFileStream source(sourcePath.c_str(), 0);
        // Only the count-0 case starts away from 0, at 7, to show that 0 copies from the start
        // anyway.
        source.SetPosition(c.count == 0 ? 7 : 0);
        const std::string targetPath = folder.File("target.bin");
        {
            // Every case reuses target.bin and expects exactly copiedBytes in it, so opening with
            // this mode must leave the file empty.
            CVelmoraFileStream target(targetPath.c_str(), 0xFFFF);
            EXPECT_EQ(target.CopyFrom(&source, c.count), c.expected);
        }
        const std::string copied = Content(targetPath);
        EXPECT_EQ(copied.size(), c.copiedBytes);
        // EXPECT_TRUE keeps a mismatch from printing both long strings.
        EXPECT_TRUE(copied == content.substr(0, c.copiedBytes));
    }
    CVelmoraFileStream target(folder.File("other.bin").c_str(), 0xFFFF);
    EXPECT_EQ(target.CopyFrom(nullptr, 0), -1);
    CVelmoraFileStream empty(folder.Write("empty.bin", "").c_str(), 0);
    // An empty source with count 0 copies nothing and reports 0, not -1.
    EXPECT_EQ(target.CopyFrom(&empty, 0), 0);
}

TEST(CVelmoraStreamTest, SizeAndCutKeepPositionsAsPromised)
{
    CTestFolder folder;
    CVelmoraFileStream stream(folder.Write("data.bin", "abcdefgh").c_str(), 2);
    ASSERT_GT(stream.GetHandle(), 0);
    EXPECT_EQ(stream.SetPosition(3), 3);
    EXPECT_EQ(stream.GetSize(), 8);
    // GetSize finds the size without moving the position, which stays at 3.
    EXPECT_EQ(stream.GetPosition(), 3) << "GetSize goes back";
    EXPECT_TRUE(stream.SetSize(4));
    // After SetSize the position is 0, not the 3 it was before.
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(stream.GetSize(), 4);
    EXPECT_FALSE(stream.Eof());
    EXPECT_FALSE(stream.IsStream());
}

TEST(CVelmoraStreamTest, AHandleStreamOverABadDescriptorFailsEveryCall)
{
    CVelmoraHandleStream stream(-1);
    char byte = 0;
    EXPECT_EQ(stream.Read(&byte, 1), -1);
    EXPECT_EQ(stream.Write("x", 1), -1);
    EXPECT_EQ(stream.GetPosition(), -1);
    EXPECT_EQ(stream.GetSize(), -1);
    EXPECT_FALSE(stream.SetSize(0));
    CVelmoraHandleStream target(-1);
    // A copy between two bad descriptors fails before any byte moves.
    EXPECT_EQ(target.CopyFrom(&stream, 4), -1);
}

TEST(CVelmoraStreamTest, OnlyTheFileStreamClosesItsDescriptor)
{
    CTestFolder folder;
    const std::string path = folder.Write("data.bin", "abc");
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GT(fd, 0);
    {
        CVelmoraHandleStream borrowed(fd);
    }
    // fcntl(F_GETFD) returns -1 only on a closed descriptor.
    EXPECT_NE(fcntl(fd, F_GETFD), -1) << "a handle stream leaves it open";
    close(fd);
    int owned = -1;
    {
        IVelmoraStream* stream = new CVelmoraFileStream(path.c_str(), 0);
        owned = static_cast<CVelmoraFileStream*>(stream)->GetHandle();
        // The stream is released through the interface pointer, so the file stream's own cleanup
        // must run from there.
        stream->Free();
    }
    EXPECT_EQ(fcntl(owned, F_GETFD), -1) << "a file stream closes its own";
}

}  // namespace
