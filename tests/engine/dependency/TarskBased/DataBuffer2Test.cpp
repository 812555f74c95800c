/*
 * Checks a byte queue that hands pushed bytes back in order: Pop copies up to the asked count,
 * returns how many it took and leaves the rest, and GetDataSize counts what remains.
 */
#include "TarskBased/DataBuffer2.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace TarskBased {
namespace {

// Shrinks the string to the count Pop returned, so a short pop gives a short string and not
// trailing zero bytes.
std::string PopText(CDataBuffer2& buffer, size_t n)
{
    std::string out(n, '\0');
    out.resize(buffer.Pop(&out[0], n));
    return out;
}

TEST(CDataBuffer2, PopTakesAcrossChunksAndKeepsTheRest)
{
    CDataBuffer2 buffer(false);
    buffer.Push("abc", 3);
    buffer.Push("defg", 4);
    EXPECT_EQ(buffer.GetDataSize(), 7u);
    EXPECT_EQ(PopText(buffer, 5), "abcde");
    EXPECT_EQ(buffer.GetDataSize(), 2u);
    EXPECT_EQ(PopText(buffer, 10), "fg");
    EXPECT_EQ(buffer.GetDataSize(), 0u);
    EXPECT_EQ(PopText(buffer, 4), "");
}

TEST(CDataBuffer2, PushFrontNullDiscardAndClear)
{
    CDataBuffer2 buffer(false);
    buffer.Push("cd", 2);
    buffer.PushFront("ab", 2);
    buffer.Push(nullptr, 5);
    buffer.Push("x", 0);
    EXPECT_EQ(buffer.GetDataSize(), 4u);
    // A null destination still removes the byte, here 'a', and counts it.
    EXPECT_EQ(buffer.Pop(nullptr, 1), 1u);  // discarded
    EXPECT_EQ(PopText(buffer, 2), "bc");
    buffer.Push("ef", 2);
    buffer.Clear();
    EXPECT_EQ(buffer.GetDataSize(), 0u);
    EXPECT_EQ(PopText(buffer, 4), "");
}

TEST(CDataBuffer2, ThreadSafeBufferLosesNoBytes)
{
    CDataBuffer2 buffer(true);
    constexpr int kPushes = 2000;
    std::thread producer([&] {
        for (int i = 0; i < kPushes; ++i) buffer.Push("0123456789", 10);
    });
    size_t taken = 0;
    std::vector<char> out(7);
    // Pops of 7 never line up with pushes of 10, so a pushed chunk is split between pops; the loop
    // ends only once all 20000 bytes have come out.
    while (taken < kPushes * 10u) {
        size_t got = buffer.Pop(out.data(), out.size());
        if (got == 0) std::this_thread::yield();
        taken += got;
    }
    producer.join();
    EXPECT_EQ(taken, kPushes * 10u);
    EXPECT_EQ(buffer.GetDataSize(), 0u);
}

}  // namespace
}  // namespace TarskBased
