// A process that ends while a read of a block device that hangs is under
// way: a loop device over a file on a FUSE mount whose daemon is stopped.
// The last close of the device waits for the page the read holds, so the
// process would stay until the disk answers, and the next open of the
// device would wait behind it. Needs root, loop devices, /dev/fuse and
// ntfs-3g.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CFuseConnectionGuard.h"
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

// A loop device over a file on a FUSE mount whose daemon is stopped: the
// device hangs, and its reads wait until the mount answers again.
class HungDeviceExit : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
        m_mount = std::make_unique<CKillableFuseMount>(64 * kMiB);
        if (m_mount->Path().empty()) GTEST_SKIP() << m_mount->Why();
        const std::string image = m_mount->Path() + "/disk.img";
        ASSERT_TRUE(MakeSparseFile(image, 8 * kMiB));
        m_loop = std::make_unique<CAttachedLoop>(image, CAttachedLoop::eReads::kDirect);
        if (m_loop->Node().empty()) GTEST_SKIP() << "no loop device could be attached";
        ASSERT_TRUE(DropCachedPages(image, m_loop->Node()));
    }

    std::unique_ptr<CKillableFuseMount> m_mount;
    std::unique_ptr<CAttachedLoop> m_loop;
};

TEST_F(HungDeviceExit, AProcessEndsAtOnceWhileItsReadOfADeviceHangsAndTheDeviceStillOpens)
{
    CKillableFuseMount& mount = *m_mount;
    const CAttachedLoop& loop = *m_loop;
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

// In the child: guards the mount while it answers, as a test does before
// it stops the mount; once told the mount stopped, asks the disk that hangs
// to read ahead and ends: its last close of the device waits in its end for
// those pages, which the mount never sends.
[[noreturn]] void ReadAheadAndEnd(const std::string& node, const std::string& mount, int guarded, int stopped)
{
    // Never freed: it guards the child to its very end.
    static const CFuseConnectionGuard* const guard = new CFuseConnectionGuard(mount);
    const char said = guard->Guarding() ? 'g' : 'n';
    char heard = 0;
    if (::write(guarded, &said, 1) != 1 || ::read(stopped, &heard, 1) != 1 || said != 'g') ::_exit(3);
    const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ::_exit(1);
    ::readahead(fd, 0, kMiB);
    std::exit(kStatus);
}

// A test process that ends with the FUSE mount it stopped still owing a
// read of a device over it is not held in its end for good: its guard cuts
// the connection, the read fails, and the process ends.
TEST_F(HungDeviceExit, AProcessThatEndsOwedAReadByTheMountItStoppedEnds)
{
    CKillableFuseMount& mount = *m_mount;
    int guarded[2];
    int stopped[2];
    ASSERT_EQ(::pipe2(guarded, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(stopped, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) ReadAheadAndEnd(m_loop->Node(), mount.Path(), guarded[1], stopped[0]);
    ASSERT_GE(child, 0);
    char said = 0;
    ASSERT_EQ(::read(guarded[0], &said, 1), 1);
    EXPECT_EQ(said, 'g') << "the mount's connection cannot be guarded here";
    ASSERT_TRUE(mount.Freeze(true));
    ASSERT_EQ(::write(stopped[1], "s", 1), 1);
    std::promise<void> done;
    std::future<void> watchdog = std::async(std::launch::async, [&mount, ended = done.get_future()] {
        if (ended.wait_for(3 * kEndsWithin) != std::future_status::ready) mount.Freeze(false);
    });
    EXPECT_EQ(EndWithin(child, kEndsWithin), std::optional<int>(kStatus)) << "the end waited on the stopped mount";
    mount.Freeze(false);
    done.set_value();
    watchdog.wait();
    EndWithin(child, kEndsWithin);
    for (const int fd : {guarded[0], guarded[1], stopped[0], stopped[1]}) ::close(fd);
}

// The processes besides this one that hold the device open, by their ids.
// Whether the process is a child of this one: the holders come to it, and
// another program's process holding the same device number (a loop device
// attached anew keeps its number) is none of this case's.
bool IsOwnChild(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("PPid:", 0) == 0) return std::strtol(line.c_str() + 5, nullptr, 10) == ::getpid();
    return false;
}

std::vector<pid_t> HoldersOf(dev_t device)
{
    std::vector<pid_t> holders;
    DIR* processes = ::opendir("/proc");
    if (!processes) return holders;
    while (const dirent* entry = ::readdir(processes)) {
        const pid_t pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        if (pid <= 0 || pid == ::getpid() || !IsOwnChild(pid)) continue;
        const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
        DIR* open = ::opendir(fds.c_str());
        if (!open) continue;
        bool holds = false;
        while (const dirent* fd = ::readdir(open)) {
            struct stat status {};
            holds = holds || (fd->d_name[0] != '.' && ::fstatat(::dirfd(open), fd->d_name, &status, 0) == 0 &&
                              S_ISBLK(status.st_mode) && status.st_rdev == device);
        }
        ::closedir(open);
        if (holds) holders.push_back(pid);
    }
    ::closedir(processes);
    return holders;
}

// All of a small file of /proc.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits for the device's holders to number `count`; what they are then.
std::vector<pid_t> WaitForHolders(dev_t device, size_t count)
{
    const auto until = std::chrono::steady_clock::now() + kEndsWithin;
    std::vector<pid_t> holders = HoldersOf(device);
    while (holders.size() != count && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(kLookEvery);
        holders = HoldersOf(device);
    }
    return holders;
}

// Each end during a stuck read of one device leaves the device to one
// holder, which a process listing tells from the program, and which ends
// once the disk answers. The holders come to this process (a subreaper),
// so that their end is seen.
TEST_F(HungDeviceExit, TwoEndsOverOneHungDeviceLeaveOneNamedHolderThatEndsWhenTheDiskAnswers)
{
    CKillableFuseMount& mount = *m_mount;
    const CAttachedLoop& loop = *m_loop;
    struct stat node {};
    ASSERT_EQ(::stat(loop.Node().c_str(), &node), 0);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ASSERT_TRUE(mount.Freeze(true));
    // A wait on the disk fails the case rather than hangs it.
    std::promise<void> done;
    std::future<void> watchdog = std::async(std::launch::async, [&mount, ended = done.get_future()] {
        if (ended.wait_for(6 * kEndsWithin) != std::future_status::ready) mount.Freeze(false);
    });
    const char* const kEnds[] = {"first", "second"};
    std::optional<pid_t> holder;
    for (const char* end : kEnds) {
        SCOPED_TRACE(end);
        const pid_t child = ::fork();
        if (child == 0) ReadAndEnd(loop.Node());
        ASSERT_GE(child, 0);
        EXPECT_EQ(EndWithin(child, kEndsWithin), std::optional<int>(kStatus)) << "the end waited on the disk";
        const std::vector<pid_t> holders = WaitForHolders(node.st_rdev, 1);
        ASSERT_EQ(holders.size(), 1u) << "one holder of the device";
        if (holder) {
            EXPECT_EQ(holders.front(), *holder) << "the first end's holder holds it still";
        }
        holder = holders.front();
        const std::string proc = "/proc/" + std::to_string(*holder);
        // What a process listing shows: its name, and its arguments.
        EXPECT_EQ(Contents(proc + "/comm"), "tolvarec-holder\n");
        const std::string arguments = Contents(proc + "/cmdline");
        EXPECT_EQ(std::string(arguments.c_str()), "tolvarec-holder");
        EXPECT_EQ(arguments.find_first_not_of('\0', std::string("tolvarec-holder").size()), std::string::npos)
            << "nothing of the program's arguments is left";
    }
    mount.Freeze(false);
    EXPECT_TRUE(EndWithin(*holder, kEndsWithin).has_value()) << "the holder ended once the disk answered";
    done.set_value();
    watchdog.wait();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
