// For tests run as root: which files another user, one no account has and
// who belongs to no group, can open, tried in a child process that holds
// that user's ids alone, so the test process keeps its own.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

// A user id no account has, who looks at what others made.
constexpr uid_t kOnlooker = 4244;
// The exit status of a child that could not take the onlooker's ids.
constexpr int kOnlookerNotDropped = 255;

// Which of the paths (at most 8) the onlooker opens for reading (a folder's
// entries included): one bit per path, in order; kOnlookerNotDropped when
// the child could not take the onlooker's ids.
inline int OpenedByOnlooker(const std::vector<std::string>& paths)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(kOnlooker, kOnlooker, kOnlooker) != 0 ||
            setresuid(kOnlooker, kOnlooker, kOnlooker) != 0)
            _exit(kOnlookerNotDropped);
        int opened = 0;
        for (size_t i = 0; i < paths.size(); ++i) {
            const int fd = open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            opened |= 1 << i;
            close(fd);
        }
        _exit(opened);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return kOnlookerNotDropped;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kOnlookerNotDropped;
}
