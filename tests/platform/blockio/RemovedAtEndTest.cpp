// A process that ends while a frozen volume holds the write of a file that
// is nobody's until whole (a copy's hidden part): the held thread keeps the
// ended process until the volume thaws, and never runs again, so the file
// is removed by the child the end hands it to, once the process is gone.
// Needs root, loop devices, mkfs.ext4 and fsfreeze.
#include "blockio/RemovedAtEnd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "DiskImageTools.h"
#include "blockio/CallUnderWay.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// Each step of the case (the write held, the end, the thaw, the removal)
// takes well under this.
constexpr std::chrono::seconds kWithin{60};
constexpr std::chrono::milliseconds kLookEvery{20};
constexpr int kStatus = 6;
constexpr char kPart[] = ".1.tolvarec-part";

template <typename Reached>
bool WaitFor(Reached reached)
{
    const auto until = std::chrono::steady_clock::now() + kWithin;
    while (!reached()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(kLookEvery);
    }
    return true;
}

// Whether a thread of the process waits on a frozen volume's write lock now.
bool HoldsAWrite(const std::string& process)
{
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + process + "/task", ignored)) {
        std::string wait;
        std::ifstream(task.path() / "wchan") >> wait;
        if (wait.find("percpu_rwsem") != std::string::npos) return true;
    }
    return false;
}

// Whether the process has ended (its first thread a zombie) while a write
// of it is still held.
bool EndedWithAWriteHeld(pid_t process)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line) && line.rfind("State:", 0) != 0) {}
    return line.find('Z') != std::string::npos && HoldsAWrite(std::to_string(process));
}

// In the child: makes the part and keeps it, tells the parent, waits for
// the volume to freeze, writes the part on a thread of its own under a
// call under way, and ends once that write is held.
[[noreturn]] void WriteAndEnd(const std::string& folder, int tell, int frozen)
{
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = ::openat(folderFd, kPart, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (folderFd < 0 || fd < 0 || ::write(fd, "head", 4) != 4) ::_exit(1);
    // Kept for good: the process ends while the write holds.
    new blockio::RemovedAtEnd(folderFd, kPart, fd);
    char byte = 0;
    if (::write(tell, "k", 1) != 1 || ::read(frozen, &byte, 1) != 1) ::_exit(2);
    std::thread([fd] {
        const blockio::CallUnderWay call;
        static char bytes[65536];
        if (::write(fd, bytes, sizeof(bytes)) < 0) {}
    }).detach();
    if (!WaitFor([] { return HoldsAWrite("self"); })) ::_exit(3);
    std::exit(kStatus);
}

TEST(RemovedAtEnd, APartWhoseWriteAFrozenVolumeHoldsAsTheProcessEndsGoesOnceItThaws)
{
    if (!CAttachedLoop::Available() || FindTool("fsfreeze").empty() || FindTool("mkfs.ext4").empty())
        GTEST_SKIP() << "freezing a volume needs root, loop devices, mkfs.ext4 and fsfreeze";
    CFreezableExt4Mount volume(32 * kMiB);
    if (volume.Path().empty()) GTEST_SKIP() << volume.Why();
    const std::string folder = volume.Path() + "/copies";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string part = folder + "/" + kPart;
    int tell[2] = {-1, -1};
    int frozen[2] = {-1, -1};
    ASSERT_EQ(::pipe2(tell, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(frozen, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteAndEnd(folder, tell[1], frozen[0]);
    ::close(tell[1]);
    ::close(frozen[0]);
    char byte = 0;
    const bool made = ::read(tell[0], &byte, 1) == 1;
    ::close(tell[0]);
    const bool froze = made && volume.Freeze(true);
    if (::write(frozen[1], "f", 1) != 1) {}
    ::close(frozen[1]);
    const bool ended = froze && WaitFor([child] { return EndedWithAWriteHeld(child); });
    EXPECT_TRUE(made) << "the child made no part";
    EXPECT_TRUE(froze) << "the volume did not freeze";
    EXPECT_TRUE(ended) << "the child did not end with its write held";
    EXPECT_TRUE(std::filesystem::exists(part)) << "the part went while the volume held its write";

    ASSERT_TRUE(volume.Freeze(false));
    int status = 0;
    const bool reaped = WaitFor([child, &status] { return ::waitpid(child, &status, WNOHANG) == child; });
    if (!reaped) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    EXPECT_TRUE(reaped) << "the child stayed once the volume thawed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kStatus) << "status " << status;
    EXPECT_TRUE(WaitFor([&part] { return !std::filesystem::exists(part); }))
        << "the part stayed once the volume thawed";
}

}  // namespace
