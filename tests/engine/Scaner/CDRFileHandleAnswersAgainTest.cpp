// A disk that stopped answering, asked again: the probe never holds its
// caller for longer than its bound, however long the disk hangs, and a node
// that answers with another medium is not the disk that was scanned.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "CFailingFuseFile.h"
#include "Common/CDRDeviceCall.h"
#include "Common/CDRRefPtr.h"
#include "DiskImageTools.h"
#include "FileHandleDevice.h"
#include "Scaner/CDRFileHandle.h"
#include "ScopedNoAnswerBound.h"
#include "ScopedProbeBound.h"
#include "TestClock.h"

using namespace NORV;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kMiB = 1024 * 1024;
// The disks hang on purpose: a read is left, and a probe gives up, after
// this rather than the program's 3 s.
constexpr std::chrono::milliseconds kShortBound{300};
// The bound and a loaded machine's delay: a look that took longer waited on
// the disk.
constexpr std::chrono::seconds kProbedWithin{6};
// Far past kProbedWithin: the hung disk answers then, so a look that waits
// on it ends the case as a failure rather than hanging it.
constexpr std::chrono::seconds kAnswersLate{15};

// The user's stop while a read of the disk hangs: the read is left behind
// and the disk is taken as one that stopped answering.
void StopWhileItHangs(const CDRRefPtr<IDRFileHandle>& handle)
{
    EXPECT_FALSE(CDRDeviceCall::RunAnswering([handle] {
        std::vector<uint8_t> sector(512);
        handle->Read(static_cast<long long>(kMiB), sector.data(), 512);
    })) << "the read of the disk that hangs answered";
}

// Every look at a disk that hangs gives up at the probe's bound: the
// destination check after the user stopped the work over the disk asks it
// again on the window's thread, and a scan asks it once more before it ends.
TEST(FileHandleAnswersAgain, ADiskStillHungIsGivenUpAtTheProbesBound)
{
    struct tagLook {
        const char* name;
        bool stoppedFirst;  // the user stopped a read of it before
        std::function<bool(IDRFileHandle&)> look;
    };
    // clang-format off
    const tagLook kLooks[] = {
        {"asked again after a stop", true, [](IDRFileHandle& h) { return h.AnswersAgain(); }},
        {"asked at the scan's end", false, [](IDRFileHandle& h) { return h.AnswersAtEnd(); }},
    };
    // clang-format on
    const CScopedNoAnswerBound leftAfter(kShortBound);
    const CScopedProbeBound probedFor(kShortBound);
    for (const tagLook& l : kLooks) {
        SCOPED_TRACE(l.name);
        CKillableFuseMount mount(64 * kMiB);
        if (mount.Path().empty()) GTEST_SKIP() << mount.Why();
        const std::string image = mount.Path() + "/disk.img";
        ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
        int fd = -1;
        const CDRRefPtr<IDRFileHandle> handle = OpenReadingFirstSector(image, fd);
        ASSERT_TRUE(handle);
        // Nothing of the image is served from its cache.
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ASSERT_TRUE(mount.Freeze(true));
        {
            CUnfreezeLate answersLate(mount, kAnswersLate);
            if (l.stoppedFirst) {
                StopWhileItHangs(handle);
                ASSERT_EQ(handle->GoneCause(), eSourceLoss::StoppedAnswering);
            }
            const Clock::time_point began = Clock::now();
            EXPECT_FALSE(l.look(*handle)) << "a disk that hangs was taken as answering";
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
            EXPECT_LT(took, kProbedWithin) << "the look waited on the disk for " << took.count() << " ms";
            EXPECT_EQ(handle->GoneCause(), eSourceLoss::StoppedAnswering);
        }
        ASSERT_TRUE(mount.Freeze(false));
        EXPECT_TRUE(WaitUntil([] { return CDRDeviceCall::LongestWait(true).count() == 0; }))
            << "the read left behind never returned";
    }
}

// A disk whose reads fail for a while (its first sector, read again past
// every cache, too: it stopped answering), then answer again: asked again,
// the handle reads it again when its node answers with the disk it scanned,
// and not when it answers with another medium (a loop device pointed at
// another image, as a card swapped in the same reader), of which it then
// reads nothing.
TEST(FileHandleAnswersAgain, OnlyTheSameMediumAnsweringAtTheNodeIsReadAgain)
{
    struct tagCase {
        const char* name;
        bool otherMedium;
        bool answersAgain;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"the same disk answers", false, true},
        {"another image at its node", true, false},
    };
    // clang-format on
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CTestFolder dir;
    const std::string image = dir.File("disk.img");
    const std::string other = dir.File("other.img");
    std::vector<uint8_t> otherBytes = DeviceBytes();
    for (uint8_t& b : otherBytes) b = static_cast<uint8_t>(~b);
    ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()) && WriteFileBytes(other, 0, otherBytes));
    const std::vector<uint8_t> diskFirst(DeviceBytes().begin(), DeviceBytes().begin() + 512);
    const std::vector<uint8_t> otherFirst(otherBytes.begin(), otherBytes.begin() + 512);
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CFailingFuseFile file(image);
        if (file.Path().empty()) GTEST_SKIP() << file.Why();
        CAttachedLoop loop(file.Path());
        if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
        int fd = -1;
        const CDRRefPtr<IDRFileHandle> handle = OpenReadingFirstSector(loop.Node(), fd);
        ASSERT_TRUE(handle);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        file.FailAfter(0);
        std::vector<uint8_t> sector(512);
        ASSERT_EQ(handle->Read(static_cast<long long>(kMiB), sector.data(), 512), -1);
        ASSERT_EQ(handle->GoneCause(), eSourceLoss::StoppedAnswering);
        file.Disarm();
        if (c.otherMedium) {
            ASSERT_TRUE(loop.PointAt(other)) << "the loop device was not pointed at the other image";
        }
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ASSERT_EQ(ReadFileBytes(loop.Node(), 0, 512), c.otherMedium ? otherFirst : diskFirst)
            << "the node does not answer with what the case put there";

        EXPECT_EQ(handle->AnswersAgain(), c.answersAgain);
        EXPECT_EQ(handle->GoneCause(), c.answersAgain ? eSourceLoss::None : eSourceLoss::StoppedAnswering);
        std::fill(sector.begin(), sector.end(), 0);
        EXPECT_EQ(handle->Read(0, sector.data(), 512), c.answersAgain ? 512 : -1);
        EXPECT_TRUE(sector != otherFirst) << "the other medium was read in the disk's place";
        EXPECT_EQ(sector == diskFirst, c.answersAgain) << "what was read is not the disk's first sector";
        handle->Close();
    }
}

}  // namespace
