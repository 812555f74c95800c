#include "blockio/RemovedAtEnd.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "HolderChild.h"

namespace blockio {

namespace {

// Files written at once that the end of the process can hand on: one copy
// per recovery is written at a time.
constexpr int kSlots = 16;
// How long the child waits for the process to be gone at most: as long as
// the device holder keeps its devices.
constexpr int kWaitMilliseconds = 600 * 1000;
constexpr char kHolderName[] = "tolvarec-holder";

enum eSlot { kFree, kFilling, kKept };

struct tagKeptFile {
    std::atomic<int> state{kFree};
    int folderFd = -1;
    int fileFd = -1;
    char name[NAME_MAX + 1] = {};
};

tagKeptFile g_files[kSlots];

// In the child: removes the file when its name still leads to the file
// made, with its owner's rights.
void RemoveIfSame(const tagKeptFile& file)
{
    struct stat made {};
    struct stat named {};
    if (::fstat(file.fileFd, &made) != 0 || ::fstatat(file.folderFd, file.name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        made.st_dev != named.st_dev || made.st_ino != named.st_ino)
        return;
    ::setfsgid(made.st_gid);
    ::setfsuid(made.st_uid);
    ::unlinkat(file.folderFd, file.name, 0);
}

// In the child: waits until every writer of the pipe is gone, the process
// that made it with them, or the bound passed; whether it is gone.
bool ProcessGone(int readEnd)
{
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= kWaitMilliseconds) return false;
        pollfd end{readEnd, POLLIN, 0};
        const int ready = ::poll(&end, 1, static_cast<int>(kWaitMilliseconds - waited));
        char byte = 0;
        if (ready > 0) return ::read(readEnd, &byte, 1) == 0;
    }
}

}  // namespace

RemovedAtEnd::RemovedAtEnd(int folderFd, const char* name, int fileFd)
{
    if (folderFd < 0 || fileFd < 0 || !name || std::strlen(name) > NAME_MAX) return;
    for (int slot = 0; slot < kSlots; ++slot) {
        int free = kFree;
        if (!g_files[slot].state.compare_exchange_strong(free, kFilling)) continue;
        tagKeptFile& file = g_files[slot];
        file.folderFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
        file.fileFd = ::fcntl(fileFd, F_DUPFD_CLOEXEC, 0);
        std::strcpy(file.name, name);
        m_slot = slot;
        file.state.store(kKept);
        return;
    }
}

RemovedAtEnd::~RemovedAtEnd()
{
    if (m_slot < 0) return;
    tagKeptFile& file = g_files[m_slot];
    file.state.store(kFilling);
    if (file.folderFd >= 0) ::close(file.folderFd);
    if (file.fileFd >= 0) ::close(file.fileFd);
    file.folderFd = file.fileFd = -1;
    file.state.store(kFree);
}

void RemovedAtEnd::HandOn()
{
    int kept[2 * kSlots + 1];
    int count = 0;
    for (const tagKeptFile& file : g_files)
        if (file.state.load() == kKept && file.folderFd >= 0 && file.fileFd >= 0) {
            kept[count++] = file.folderFd;
            kept[count++] = file.fileFd;
        }
    int pipe[2] = {-1, -1};
    // The process keeps the write end until its last thread is gone.
    if (count == 0 || ::pipe2(pipe, O_CLOEXEC) != 0) return;
    const pid_t child = ::fork();
    if (child != 0) {
        ::close(pipe[0]);
        return;
    }
    kept[count++] = pipe[0];
    StartHolderChild(kept, count);
    ::prctl(PR_SET_NAME, kHolderName, 0, 0, 0);
    if (ProcessGone(pipe[0]))
        for (const tagKeptFile& file : g_files)
            if (file.state.load() == kKept && file.folderFd >= 0 && file.fileFd >= 0) RemoveIfSame(file);
    ::_exit(0);
}

}  // namespace blockio
