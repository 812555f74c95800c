// A test process killed while a volume it froze holds one of its writes: the
// stuck thread keeps the dying process, and all it holds open, until the
// volume is thawed. The volume's watcher must thaw it all the same, and
// unmount and detach it, or the volume and its loop device stay for every
// other suite on the machine. Needs root, loop devices, mkfs.ext4, fsfreeze.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "DiskImageTools.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// The child makes and freezes its volume within this, and its write is held
// within it; a killed child whose volume is thawed ends within it too.
constexpr std::chrono::seconds kWithin{60};
constexpr std::chrono::milliseconds kLookEvery{20};

// In the child: freezes a volume of its own, tells where it lies ("MOUNT
// LOOP\n" on tell), then writes into it on a thread of its own, which the
// frozen volume holds, and waits to be killed.
[[noreturn]] void FreezeAndWrite(int tell)
{
    CFreezableExt4Mount volume(32 * kMiB);
    if (volume.Path().empty() || !volume.Freeze(true)) ::_exit(1);
    std::ifstream mounts("/proc/self/mountinfo");
    std::string loop;
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string field, point;
        for (int i = 0; i < 5 && fields >> field; ++i) point = field;
        if (point != volume.Path()) continue;
        while (fields >> field && field != "-") {}
        fields >> field >> loop;
    }
    const std::string said = volume.Path() + " " + loop + "\n";
    if (::write(tell, said.data(), said.size()) != static_cast<ssize_t>(said.size())) ::_exit(2);
    const std::string file = volume.Path() + "/held";
    std::thread([file] { std::ofstream(file) << "held"; }).detach();
    for (;;) ::pause();
}

// Whether a thread of the process waits on a frozen volume's write lock now.
bool HoldsAWrite(pid_t process)
{
    std::error_code ignored;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", ignored)) {
        std::string wait;
        std::ifstream(task.path() / "wchan") >> wait;
        if (wait.find("percpu_rwsem") != std::string::npos) return true;
    }
    return false;
}

bool Mounted(const std::string& point)
{
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);)
        if (line.find(" " + point + " ") != std::string::npos) return true;
    return false;
}

bool Attached(const std::string& loop)
{
    return std::filesystem::exists("/sys/block/" + std::filesystem::path(loop).filename().string() + "/loop");
}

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

TEST(FrozenVolumeThaw, AVolumeFrozenByAProcessKilledWhileAWriteHoldsIsThawedAndLetGo)
{
    if (!CAttachedLoop::Available() || FindTool("fsfreeze").empty() || FindTool("mkfs.ext4").empty())
        GTEST_SKIP() << "freezing a volume needs root, loop devices, mkfs.ext4 and fsfreeze";
    int tell[2] = {-1, -1};
    ASSERT_EQ(::pipe2(tell, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) FreezeAndWrite(tell[1]);
    ::close(tell[1]);
    std::string said;
    pollfd told{tell[0], POLLIN, 0};
    char bytes[512];
    ssize_t got = 0;
    while (said.find('\n') == std::string::npos &&
           ::poll(&told, 1, static_cast<int>(std::chrono::milliseconds(kWithin).count())) > 0 &&
           (got = ::read(tell[0], bytes, sizeof(bytes))) > 0)
        said.append(bytes, static_cast<size_t>(got));
    ::close(tell[0]);
    std::istringstream words(said);
    std::string point, loop;
    words >> point >> loop;
    if (point.empty()) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        FAIL() << "the child froze no volume";
    }
    EXPECT_TRUE(WaitFor([child] { return HoldsAWrite(child); })) << "no write of the child was held";

    ::kill(child, SIGKILL);
    int status = 0;
    const bool ended = WaitFor([child, &status] { return ::waitpid(child, &status, WNOHANG) == child; });
    EXPECT_TRUE(ended) << "the killed child stayed, its write held: the volume was not thawed";
    if (!ended) {
        // Not left frozen for the machine, whatever the watcher did.
        RunTool({"fsfreeze", "-u", point});
        ::waitpid(child, &status, 0);
    }
    EXPECT_TRUE(WaitFor([&point] { return !Mounted(point); })) << point << " stayed mounted";
    EXPECT_TRUE(WaitFor([&loop] { return !Attached(loop); })) << loop << " stayed attached";
    if (Mounted(point)) RunTool({"umount", "-l", point});
    if (Attached(loop)) RunTool({"losetup", "-d", loop});
}

}  // namespace
