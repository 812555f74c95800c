// A process that ends while a read of a block device that hangs is under
// way: a loop device over a file on a FUSE mount whose daemon is stopped.
// The last close of the device waits for the page the read holds, so the
// process would stay until the disk answers, and the next open of the
// device would wait behind it. Needs root, loop devices, /dev/fuse and
// ntfs-3g.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "DiskImageTools.h"
#include "blockio/BlockIo.h"
#include "blockio/CallUnderWay.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// A process that took this long to end waited on the disk.
constexpr std::chrono::seconds kEndsWithin{10};
// How often the waits look.
constexpr std::chrono::milliseconds kLookEvery{20};
constexpr int kStatus = 5;

// Whether the thread sits in a read now, as /proc tells it.
bool InRead(pid_t thread)
{
    std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return syscall >> number && (number == SYS_pread64 || number == SYS_read);
}

// In the child: reads the device on a thread of its own, the read under
// way as the engine's are, and ends once the read sits in the kernel.
[[noreturn]] void ReadAndEnd(const std::string& node)
{
    const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ::_exit(1);
    std::promise<pid_t> reader;
    std::thread([fd, &reader] {
        reader.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
        const blockio::CallUnderWay call;
        static char bytes[4096];
        blockio::ReadFully(fd, bytes, sizeof(bytes), 0);
    }).detach();
    const pid_t thread = reader.get_future().get();
    const auto until = std::chrono::steady_clock::now() + kEndsWithin;
    while (!InRead(thread)) {
        if (std::chrono::steady_clock::now() > until) ::_exit(2);
        std::this_thread::sleep_for(kLookEvery);
    }
    std::exit(kStatus);
}

// The child's status once it ended within the bound; nothing when it did not.
std::optional<int> EndWithin(pid_t child, std::chrono::seconds within)
{
    const auto until = std::chrono::steady_clock::now() + within;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) return std::nullopt;
        std::this_thread::sleep_for(kLookEvery);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HungDeviceExit, AProcessEndsAtOnceWhileItsReadOfADeviceHangsAndTheDeviceStillOpens)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CKillableFuseMount mount(64 * kMiB);
    if (mount.Path().empty()) GTEST_SKIP() << mount.Why();
    const std::string image = mount.Path() + "/disk.img";
    ASSERT_TRUE(MakeSparseFile(image, 8 * kMiB));
    CAttachedLoop loop(image, CAttachedLoop::eReads::kDirect);
    if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
    ASSERT_TRUE(DropCachedPages(image, loop.Node()));
    ASSERT_TRUE(mount.Freeze(true));
    const pid_t child = ::fork();
    if (child == 0) ReadAndEnd(loop.Node());
    // A wait on the disk fails the case rather than hangs it.
    std::promise<void> done;
    std::future<void> watchdog = std::async(std::launch::async, [&mount, ended = done.get_future()] {
        if (ended.wait_for(3 * kEndsWithin) != std::future_status::ready) mount.Freeze(false);
    });
    ASSERT_GE(child, 0);
    EXPECT_EQ(EndWithin(child, kEndsWithin), std::optional<int>(kStatus)) << "the end waited on the disk";
    // The device opens again while it still hangs.
    std::future<int> opened =
        std::async(std::launch::async, [&loop] { return ::open(loop.Node().c_str(), O_RDONLY | O_CLOEXEC); });
    EXPECT_EQ(opened.wait_for(kEndsWithin), std::future_status::ready) << "the open waited on the disk";
    mount.Freeze(false);
    done.set_value();
    watchdog.wait();
    const int fd = opened.get();
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    EndWithin(child, kEndsWithin);
}

}  // namespace
