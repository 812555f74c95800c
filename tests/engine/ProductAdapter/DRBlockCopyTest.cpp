// The block loop both copies of recovered files go through: what each way
// of ending leaves in the new file and how many bytes it says it wrote.
#include "ProductAdapter/DRBlockCopy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Common/CDRDeviceCall.h"

using namespace NORV;

namespace {

// The source: bytes 'a', 'b', … by block of 4; a read of a block from
// `failFrom` on fails, a block from `zeroFrom` on reads as zeros (an
// unreadable sector the reader fills).
struct tagSource {
    unsigned long long failFrom = ~0ull;
    unsigned long long zeroFrom = ~0ull;
};

bool ReadSource(const tagSource& source, unsigned long long offset, unsigned char* buffer, unsigned int length)
{
    if (offset + length > source.failFrom) return false;
    for (unsigned int i = 0; i < length; ++i)
        buffer[i] = offset + i >= source.zeroFrom ? 0 : static_cast<unsigned char>('a' + (offset + i) / 4);
    return true;
}

std::string Contents(int fd)
{
    std::string bytes(64, '\0');
    const ssize_t read = pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return bytes;
}

enum class eTarget { kFile, kReadOnly, kFull };

int OpenTarget(eTarget target)
{
    switch (target) {
    case eTarget::kFile: return memfd_create("copy", 0);
    case eTarget::kReadOnly: return open("/dev/null", O_RDONLY);
    case eTarget::kFull: return open("/dev/full", O_WRONLY);
    }
    return -1;
}

TEST(BlockCopy, EachEndLeavesWhatWasWrittenAndCountsIt)
{
    struct tagCase {
        const char* why;
        unsigned long long size;
        unsigned long long block;
        tagSource source;
        unsigned long long stopAt;  // goOn answers false from this offset on
        eTarget target;
        eBlockCopy end;
        std::string written;
        std::vector<unsigned long long> reads;
    };
    const unsigned long long kNever = ~0ull;
    const tagCase kCases[] = {
        {"whole, last block short", 10, 4, {}, kNever, eTarget::kFile, eBlockCopy::kDone, "aaaabbbbcc", {0, 4, 8}},
        {"one block larger than the file", 10, 64, {}, kNever, eTarget::kFile, eBlockCopy::kDone, "aaaabbbbcc", {0}},
        {"nothing to copy", 0, 4, {}, kNever, eTarget::kFile, eBlockCopy::kDone, "", {}},
        {"a block of 0 copies byte by byte", 2, 0, {}, kNever, eTarget::kFile, eBlockCopy::kDone, "aa", {0, 1}},
        {"first read short", 10, 4, {0}, kNever, eTarget::kFile, eBlockCopy::kReadFailed, "", {0}},
        {"a later read short", 10, 4, {6}, kNever, eTarget::kFile, eBlockCopy::kReadFailed, "aaaa", {0, 4}},
        {"unreadable sectors filled with zeros",
         10,
         4,
         {kNever, 5},
         kNever,
         eTarget::kFile,
         eBlockCopy::kDone,
         std::string("aaaab\0\0\0\0\0", 10),
         {0, 4, 8}},
        {"every sector unreadable",
         10,
         4,
         {kNever, 0},
         kNever,
         eTarget::kFile,
         eBlockCopy::kDone,
         std::string(10, '\0'),
         {0, 4, 8}},
        {"stopped before the first block", 10, 4, {}, 0, eTarget::kFile, eBlockCopy::kStopped, "", {}},
        {"stopped between blocks", 10, 4, {}, 8, eTarget::kFile, eBlockCopy::kStopped, "aaaabbbb", {0, 4}},
        {"destination refuses the write", 10, 4, {}, kNever, eTarget::kReadOnly, eBlockCopy::kWriteFailed, "", {0}},
        {"destination full", 10, 4, {}, kNever, eTarget::kFull, eBlockCopy::kDestinationFull, "", {0}},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const int fd = OpenTarget(c.target);
        ASSERT_GE(fd, 0);
        std::vector<unsigned long long> reads;
        std::vector<unsigned int> lengths;
        tagBlockCopySteps steps;
        steps.read = [&c, &reads](unsigned long long offset, unsigned char* buffer, unsigned int length) {
            reads.push_back(offset);
            return ReadSource(c.source, offset, buffer, length);
        };
        steps.goOn = [&c](unsigned long long offset) { return offset < c.stopAt; };
        steps.written = [&lengths](unsigned int length) { lengths.push_back(length); };
        std::vector<unsigned char> buffer;
        // The head spans two blocks of 4.
        tagCopiedBytes copied(6);
        copied.count = 99;
        EXPECT_EQ(CopyBlocks(fd, c.size, c.block, steps, buffer, copied), c.end);
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(copied.count, c.written.size());
        EXPECT_EQ(std::string(copied.head.begin(), copied.head.end()), c.written.substr(0, 6));
        EXPECT_EQ(copied.allZero, c.written.find_first_not_of('\0') == std::string::npos);
        unsigned long long told = 0;
        for (unsigned int length : lengths) told += length;
        EXPECT_EQ(told, c.written.size());
        if (c.target == eTarget::kFile) {
            EXPECT_EQ(Contents(fd), c.written);
        }
        close(fd);
    }
}

// A destination that takes no more and does not fail either (a frozen file
// system; here a pipe no one reads): the write that waits is a device call,
// so that work waiting on it can be left rather than waited for.
TEST(BlockCopy, AWriteThatDoesNotReturnIsADeviceCall)
{
    int pipeFds[2] = {-1, -1};
    // Read without waiting: the test looks at the copy between reads.
    ASSERT_EQ(pipe2(pipeFds, O_NONBLOCK), 0);
    ASSERT_EQ(fcntl(pipeFds[1], F_SETFL, 0), 0);
    const unsigned long long size = 0x40000;  // 256 KiB, more than a pipe holds
    tagBlockCopySteps steps;
    steps.read = [](unsigned long long, unsigned char* buffer, unsigned int length) {
        std::fill(buffer, buffer + length, 'x');
        return true;
    };
    std::future<eBlockCopy> copy = std::async(std::launch::async, [&] {
        std::vector<unsigned char> buffer;
        tagCopiedBytes copied;
        return CopyBlocks(pipeFds[1], size, size, steps, buffer, copied);
    });
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (CDRDeviceCall::LongestWait().count() == 0 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(CDRDeviceCall::LongestWait().count(), 0) << "the waiting write is no device call";
    // The destination takes the rest: the copy ends, and no call is left under way.
    std::vector<char> drain(0x10000);
    while (copy.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        if (read(pipeFds[0], drain.data(), drain.size()) == 0) break;
    EXPECT_EQ(copy.get(), eBlockCopy::kDone);
    EXPECT_EQ(CDRDeviceCall::LongestWait(true).count(), 0);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

}  // namespace
