// A benchmark program run whole over an image, its output kept, within a
// bound of its own: one that hangs is ended and its case fails naming it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "TestFolder.h"

extern char** environ;

struct tagBenchRun {
    bool ended = false;  // false: still running at the bound, then killed
    int status = -1;     // the exit status; -1 when the program did not end normally
    std::string output;  // standard output and error
};

// Runs argv (the program first) with standard output and error in a file of
// folder, waiting at most bound for it to end.
inline tagBenchRun RunBench(const CTestFolder& folder, std::vector<std::string> argv, std::chrono::seconds bound)
{
    const std::string out = folder.File("out.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    tagBenchRun run;
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (!(run.ended = ::waitpid(pid, &status, WNOHANG) == pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!run.ended) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    if (run.ended && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    std::ifstream text(out);
    run.output.assign(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
    return run;
}
