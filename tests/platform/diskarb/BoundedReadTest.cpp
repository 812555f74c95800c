// Reads of a disk that hangs, as the catalog makes them while it lists
// disks: a read that does not come back in time answers nothing, leaves the
// caller's buffer alone when it comes back later, and while it is away the
// same disk is not read again; other disks are read meanwhile.
#include "BoundedRead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "TestGate.h"

using namespace diskarb;

namespace {

constexpr std::chrono::milliseconds kWithin{100};
// Far past kWithin: a read that took this long waited on the disk.
constexpr std::chrono::seconds kWaitedOnTheDisk{2};

BlockRead Filling(char fill, std::shared_ptr<CTestGate> gate = nullptr)
{
    return [fill, gate](void* buffer, size_t length) {
        if (gate) gate->Pass();
        std::memset(buffer, fill, length);
        return blockio::ReadResult{length, 0};
    };
}

TEST(BoundedRead, ADiskThatHangsIsLeftAndNotReadAgainUntilItAnswers)
{
    const NodeKey hanging{0x7ffe, 1};
    const NodeKey other{0x7ffe, 2};
    auto gate = std::make_shared<CTestGate>();
    std::string left(4, '\0');
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReadNodeWithin(hanging, Filling('x', gate), left.data(), left.size(), kWithin));
    EXPECT_LT(std::chrono::steady_clock::now() - began, kWaitedOnTheDisk) << "the read waited on the disk";

    std::atomic<bool> tried{false};
    std::string again(4, '\0');
    const BlockRead counted = [&tried](void*, size_t length) {
        tried = true;
        return blockio::ReadResult{length, 0};
    };
    EXPECT_FALSE(ReadNodeWithin(hanging, counted, again.data(), again.size(), kWithin));
    EXPECT_FALSE(tried) << "the disk that hangs was read again";

    std::string served(4, '\0');
    const std::optional<blockio::ReadResult> read = ReadNodeWithin(other, Filling('y'), served.data(), 4, kWithin);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bytes, 4u);
    EXPECT_EQ(served, "yyyy");

    gate->Open();
    std::optional<blockio::ReadResult> answered;
    for (int tries = 0; !answered && tries < 200; ++tries) {
        answered = ReadNodeWithin(hanging, Filling('z'), again.data(), again.size(), kWithin);
        if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(answered) << "the disk was not read again once it answered";
    EXPECT_EQ(left, std::string(4, '\0')) << "the read left behind wrote into the caller's buffer";
}

}  // namespace
