#include "LoopChurn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "DiskImageTools.h"

namespace {

// Enough to outlast a few listings on a quick machine, few enough to end
// soon on a slow one.
constexpr int kMostAttaches = 400;
// A detach that meets another opener (a listing reading the device) leaves
// it attached: tries, 20 ms apart.
constexpr int kDetachTries = 100;
constexpr std::chrono::milliseconds kDetachPause{20};

// Runs losetup with args, its standard output read back. No environment is
// read or handed on: the thread that lists disks may set its own meanwhile.
bool Losetup(const std::string& tool, std::vector<std::string> args, std::string* output)
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    args.insert(args.begin(), tool);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    char* noEnvironment[] = {nullptr};
    pid_t pid = 0;
    const bool started = ::posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), noEnvironment) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    char chunk[256];
    ssize_t got = 0;
    while (started && (got = ::read(ends[0], chunk, sizeof(chunk))) > 0) {
        if (output) output->append(chunk, static_cast<size_t>(got));
    }
    ::close(ends[0]);
    int status = 0;
    return started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the loop device node still reads image.
bool Reads(const std::string& node, const std::string& image)
{
    std::ifstream in("/sys/block/" + std::filesystem::path(node).filename().string() + "/loop/backing_file");
    std::string backing;
    std::getline(in, backing);
    return backing == image;
}

}  // namespace

CLoopChurn::CLoopChurn(const std::string& image)
{
    const std::string tool = FindTool("losetup");
    if (!CAttachedLoop::Available() || tool.empty() || !MakeSparseFile(image, 0x100000)) return;  // 1 MiB
    const std::string canonical = std::filesystem::weakly_canonical(image).string();
    m_thread = std::thread([this, tool, canonical] { Churn(tool, canonical); });
}

CLoopChurn::~CLoopChurn()
{
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

void CLoopChurn::Churn(const std::string& tool, const std::string& image)
{
    for (int n = 0; n < kMostAttaches && !m_stop; ++n) {
        std::string out;
        if (!Losetup(tool, {"-r", "-f", "--show", image}, &out)) continue;
        const std::string node = out.substr(0, out.find('\n'));
        ++m_attached;
        for (int attempt = 0; attempt < kDetachTries && Reads(node, image); ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(kDetachPause);
            Losetup(tool, {"-d", node}, nullptr);
        }
    }
}
