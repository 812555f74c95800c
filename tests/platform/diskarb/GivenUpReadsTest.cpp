// The listing tells each read it gave up on a disk that does not answer,
// naming the medium as every reader of it names it, so that a run of the
// same medium learns it; a read that answered, or one the listing refused
// itself (past the disk's end), tells no one.
#include "diskarb/GivenUpReads.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BoundedRead.h"
#include "ByteSource.h"
#include "DiskImageTools.h"
#include "ScopedAnswerBound.h"
#include "TestGate.h"
#include "blockio/BlockIo.h"

using namespace diskarb;

namespace {

// Short: the read the case holds is left at once, and the listing's reads
// give up on its node as soon.
constexpr std::chrono::milliseconds kWithin{50};
constexpr size_t kImageBytes = 0x10000;  // 64 KiB

std::mutex g_toldLock;
std::vector<std::string> g_told;

void Record(const std::string& medium)
{
    const std::lock_guard<std::mutex> hold(g_toldLock);
    g_told.push_back(medium);
}

std::vector<std::string> Told()
{
    const std::lock_guard<std::mutex> hold(g_toldLock);
    std::vector<std::string> told;
    told.swap(g_told);
    return told;
}

// Listens while it lives.
struct tagListening {
    tagListening() { ListenForGivenUpReads(&Record); }
    ~tagListening() { ListenForGivenUpReads(nullptr); }
};

// Leaves a read of the image's node held at the gate: the node hangs, and
// the listing's next read of it is given up at once.
void HangTheNode(const std::string& image, const std::shared_ptr<CTestGate>& gate)
{
    struct stat status {};
    ASSERT_EQ(::stat(image.c_str(), &status), 0);
    char byte = 0;
    const BlockRead held = [gate](void*, size_t length) {
        gate->Pass();
        return blockio::ReadResult{length, 0};
    };
    ASSERT_FALSE(ReadNodeWithin({status.st_dev, status.st_ino}, held, &byte, 1, kWithin));
}

TEST(GivenUpReads, OnlyAReadGivenUpTellsItsMedium)
{
    CTestFolder dir;
    const std::string image = dir.File("disk.img");
    ASSERT_TRUE(MakeSparseFile(image, kImageBytes));
    const CFileByteSource source(image);
    ASSERT_TRUE(source.IsOpen());
    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::optional<std::string> medium = blockio::MediumKeyOf(fd);
    ::close(fd);
    ASSERT_TRUE(medium);
    auto gate = std::make_shared<CTestGate>();
    const CScopedAnswerBound bound(kWithin);
    const tagListening listening;
    uint8_t sector[512];

    struct tagRead {
        const char* name;
        uint64_t offset;
        bool hangs;
        bool read;
    };
    // clang-format off
    const tagRead kReads[] = {
        {"a read that answers", 0, false, true},
        {"a read past the disk's end", kImageBytes, false, false},
        {"a read of the disk while it hangs", 0, true, false},
    };
    // clang-format on
    for (const tagRead& r : kReads) {
        SCOPED_TRACE(r.name);
        if (r.hangs) HangTheNode(image, gate);
        EXPECT_EQ(source.ReadAt(r.offset, sector, sizeof sector), r.read);
        EXPECT_EQ(Told(), r.hangs ? std::vector<std::string>{*medium} : std::vector<std::string>{});
    }
    gate->Open();
}

}  // namespace
