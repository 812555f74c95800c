// The test's own child processes as /proc shows them, to find the sender
// program the library started and read its arguments.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

struct tagChild {
    pid_t pid = 0;
    std::vector<std::string> args;
};

// A /proc file whole; "" once the process is gone.
inline std::string ReadProcFile(const std::string& path)
{
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(got));
    close(fd);
    return text;
}

// Children of this process whose program name is name (zombies and
// programs still being loaded left out).
inline std::vector<tagChild> ChildrenNamed(const std::string& name)
{
    std::vector<tagChild> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return children;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        const std::string stat = ReadProcFile("/proc/" + std::string(entry->d_name) + "/stat");
        const size_t open = stat.find('(');
        const size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
        const char state = stat[close + 2];
        const pid_t parent = static_cast<pid_t>(std::atoi(stat.c_str() + close + 4));
        if (parent != getpid() || state == 'Z' || stat.substr(open + 1, close - open - 1) != name) continue;
        const std::string raw = ReadProcFile("/proc/" + std::string(entry->d_name) + "/cmdline");
        // The new name shows before the arguments while the program is
        // still being loaded: such a child has not started yet.
        if (raw.empty()) continue;
        tagChild child{pid, {}};
        for (size_t at = 0; at < raw.size();) {
            const size_t end = raw.find('\0', at);
            child.args.push_back(raw.substr(at, end - at));
            at = end == std::string::npos ? raw.size() : end + 1;
        }
        children.push_back(child);
    }
    closedir(proc);
    return children;
}

// The file behind the descriptor after "-d": the mailbox the sender program
// inherited and reads.
inline std::string MailboxOf(const tagChild& child)
{
    for (size_t i = 0; i + 1 < child.args.size(); ++i) {
        if (child.args[i] != "-d") continue;
        const std::string link = "/proc/" + std::to_string(child.pid) + "/fd/" + child.args[i + 1];
        char target[4096];
        const ssize_t got = readlink(link.c_str(), target, sizeof(target) - 1);
        return got > 0 ? std::string(target, static_cast<size_t>(got)) : std::string();
    }
    return std::string();
}
