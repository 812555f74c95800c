#include "CFuseConnectionGuard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

constexpr char kConnections[] = "/sys/fs/fuse/connections";
constexpr long kLookEveryNanoseconds = 50'000'000;  // 50 ms
constexpr unsigned long long kKillBit = 1ull << (SIGKILL - 1);
constexpr unsigned long long kExiting = 0x4;  // the kernel's PF_EXITING

// The files of /proc that tell the guarded process's state, named before
// the guard starts.
struct tagProcFiles {
    char stat[64];
    char status[64];
};

// The guard runs only system calls and loops of its own: it was forked
// from a process whose other threads may hold any lock.

bool ReadSmallFile(const char* path, char* text, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t got = ::read(fd, text, size - 1);
    ::close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    return true;
}

// What follows "key" and its blanks on a line of the status text, or null.
const char* ValueOf(const char* text, const char* key)
{
    for (const char* line = text; *line != '\0';) {
        size_t i = 0;
        while (key[i] != '\0' && line[i] == key[i]) ++i;
        if (key[i] == '\0') {
            const char* value = line + i;
            while (*value == ' ' || *value == '\t') ++value;
            return value;
        }
        while (*line != '\0' && *line != '\n') ++line;
        if (*line == '\n') ++line;
    }
    return nullptr;
}

unsigned long long HexOf(const char* value)
{
    unsigned long long mask = 0;
    for (; value != nullptr; ++value) {
        const char c = *value;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) break;
        mask = mask * 16 + static_cast<unsigned>(digit);
    }
    return mask;
}

// Whether the process is gone or ending: its main thread ended, ends (a
// process stays in its end while the last close of a device waits for a
// read of it), or was told to end where it waits.
bool Ending(pid_t process, const tagProcFiles& files)
{
    if (::getppid() != process) return true;
    char text[4096];
    if (!ReadSmallFile(files.stat, text, sizeof text)) return true;
    // "pid (name) state ppid pgrp session tty tpgid flags ...": the name may hold anything.
    const char* fields = nullptr;
    for (const char* c = text; *c != '\0'; ++c)
        if (*c == ')') fields = c + 1;
    if (fields == nullptr) return true;
    while (*fields == ' ') ++fields;
    if (*fields == 'Z' || *fields == 'X') return true;
    for (int skipped = 0; skipped < 6 && *fields != '\0'; ++fields)
        if (*fields == ' ') ++skipped;
    unsigned long long flags = 0;
    for (; *fields >= '0' && *fields <= '9'; ++fields) flags = flags * 10 + static_cast<unsigned>(*fields - '0');
    if ((flags & kExiting) != 0) return true;
    if (!ReadSmallFile(files.status, text, sizeof text)) return true;
    return ((HexOf(ValueOf(text, "SigPnd:")) | HexOf(ValueOf(text, "ShdPnd:"))) & kKillBit) != 0;
}

[[noreturn]] void Guard(pid_t process, const tagProcFiles& files, const char* abortPath)
{
    ::prctl(PR_SET_NAME, "fuse-guard", 0, 0, 0);
    // Holds none of the process's descriptors, its FUSE device above all.
    ::close_range(0, ~0U, 0);
    while (!Ending(process, files)) {
        const timespec pause{0, kLookEveryNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
    const int fd = ::open(abortPath, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::write(fd, "1", 1);
        ::close(fd);
    }
    ::_exit(0);
}

}  // namespace

CFuseConnectionGuard::CFuseConnectionGuard(const std::string& mountPoint)
{
    struct stat mounted {};
    if (::stat(mountPoint.c_str(), &mounted) != 0) return;
    char connection[128];
    std::snprintf(connection, sizeof connection, "%s/%u", kConnections, minor(mounted.st_dev));
    if (::access(connection, F_OK) != 0) ::mount("fusectl", kConnections, "fusectl", 0, nullptr);
    if (::access(connection, F_OK) != 0) return;
    char abortPath[160];
    std::snprintf(abortPath, sizeof abortPath, "%s/abort", connection);
    const pid_t process = ::getpid();
    tagProcFiles files{};
    std::snprintf(files.stat, sizeof files.stat, "/proc/%d/stat", static_cast<int>(process));
    std::snprintf(files.status, sizeof files.status, "/proc/%d/status", static_cast<int>(process));
    const pid_t guard = ::fork();
    if (guard == 0) Guard(process, files, abortPath);
    m_guard = guard;
}

CFuseConnectionGuard::~CFuseConnectionGuard()
{
    if (m_guard <= 0) return;
    ::kill(m_guard, SIGKILL);
    while (::waitpid(m_guard, nullptr, 0) < 0 && errno == EINTR) {}
}
