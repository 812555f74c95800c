#include "blockio/CallUnderWay.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "HolderChild.h"
#include "ReadUnderWay.h"
#include "blockio/RemovedAtEnd.h"

namespace blockio {

namespace {

std::atomic<unsigned> g_underWay{0};

// Reads under way at once that the end of the process can hand on; more are
// rare (a few reading threads per disk), and one left out only costs the
// wait the hand-over saves.
constexpr int kReadSlots = 64;
// Each slot holds a descriptor plus one; 0 is free.
std::atomic<int> g_reading[kReadSlots];

// What the holder is called in a process listing (a thread's name holds 15
// characters), so that a user can tell it from the program.
constexpr char kHolderName[] = "tolvarec-holder";
// How long the holder keeps the devices at most: a disk that was only held
// up (a cable plugged in again, a file-system daemon continued, a network
// share back) answers well within it; one silent that long is taken as
// gone, and nothing of the program stays behind for it (README).
constexpr long kHoldSeconds = 600;
// How often the holder asks whether the reads have ended.
constexpr long kLookEveryNanoseconds = 200000000;  // 200 ms
// Room for "/sys/dev/block/MAJ:MIN/../inflight".
constexpr size_t kInflightPathChars = 64;

struct tagHeldDevice {
    int fd = -1;
    // Where the kernel counts the whole disk's reads in flight.
    char inflight[kInflightPathChars] = {};
};

bool IsBlockDevice(int fd, dev_t* device = nullptr)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISBLK(status.st_mode)) return false;
    if (device) *device = status.st_rdev;
    return true;
}

// Reads a small file into text (NUL-ended); false when nothing was read.
bool ReadSmallFile(const char* path, char* text, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = ::read(fd, text, size - 1);
    ::close(fd);
    text[n > 0 ? n : 0] = '\0';
    return n > 0;
}

// Whether the process is a holder of this user's: its name, and its
// effective user ours.
bool IsOurHolder(const char* pid)
{
    char path[64];
    char text[1024];
    char named[sizeof kHolderName + 1];
    std::snprintf(named, sizeof named, "%s\n", kHolderName);
    std::snprintf(path, sizeof path, "/proc/%s/comm", pid);
    if (!ReadSmallFile(path, text, sizeof text) || std::strcmp(text, named) != 0) return false;
    std::snprintf(path, sizeof path, "/proc/%s/status", pid);
    if (!ReadSmallFile(path, text, sizeof text)) return false;
    const char* uid = std::strstr(text, "\nUid:");
    unsigned real = 0, effective = 0;
    return uid && std::sscanf(uid, "\nUid: %u %u", &real, &effective) == 2 && effective == ::geteuid();
}

bool HoldsDevice(const char* pid, dev_t device)
{
    char folder[64];
    std::snprintf(folder, sizeof folder, "/proc/%s/fd", pid);
    DIR* fds = ::opendir(folder);
    if (!fds) return false;
    bool holds = false;
    while (const dirent* entry = ::readdir(fds)) {
        // Each entry leads to what the descriptor has open; a device node is
        // looked at, never read.
        struct stat status {};
        if (entry->d_name[0] != '.' && ::fstatat(::dirfd(fds), entry->d_name, &status, 0) == 0 &&
            S_ISBLK(status.st_mode) && status.st_rdev == device) {
            holds = true;
            break;
        }
    }
    ::closedir(fds);
    return holds;
}

// Whether a holder an earlier end of the program left holds the device
// already: a second one would only hold it too.
bool HeldAlready(dev_t device)
{
    DIR* processes = ::opendir("/proc");
    if (!processes) return false;
    bool held = false;
    while (const dirent* entry = ::readdir(processes)) {
        const char* pid = entry->d_name;
        if (pid[0] < '1' || pid[0] > '9' || std::strtol(pid, nullptr, 10) == ::getpid()) continue;
        if (IsOurHolder(pid) && HoldsDevice(pid, device)) {
            held = true;
            break;
        }
    }
    ::closedir(processes);
    return held;
}

// The block devices reads are under way on and no holder holds yet, each once.
int DevicesToHold(tagHeldDevice (&devices)[kReadSlots])
{
    int count = 0;
    dev_t seen[kReadSlots];
    for (const std::atomic<int>& slot : g_reading) {
        const int fd = slot.load() - 1;
        dev_t device = 0;
        if (fd < 0 || !IsBlockDevice(fd, &device) || std::find(seen, seen + count, device) != seen + count ||
            HeldAlready(device))
            continue;
        char partition[kInflightPathChars];
        std::snprintf(partition, sizeof partition, "/sys/dev/block/%u:%u/partition", major(device), minor(device));
        // A partition's reads are counted with its disk's, one folder up.
        std::snprintf(devices[count].inflight, kInflightPathChars, "/sys/dev/block/%u:%u/%sinflight", major(device),
                      minor(device), ::access(partition, F_OK) == 0 ? "../" : "");
        devices[count].fd = fd;
        seen[count++] = device;
    }
    return count;
}

// In the child: its own name in a process listing, in place of the
// program's arguments, whose room it takes.
void NameTheHolder()
{
    ::prctl(PR_SET_NAME, kHolderName, 0, 0, 0);
    char chunk[256];
    size_t room = 0;
    const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    for (ssize_t n = 0; (n = ::read(fd, chunk, sizeof chunk)) > 0;) room += static_cast<size_t>(n);
    ::close(fd);
    char* arguments = program_invocation_name;
    if (room == 0 || arguments == nullptr) return;
    std::memset(arguments, 0, room);
    std::memcpy(arguments, kHolderName, std::min(room - 1, sizeof kHolderName - 1));
}

// In the child: whether no read of any held disk is in flight any more.
bool ReadsEnded(const tagHeldDevice* devices, int count)
{
    for (int i = 0; i < count; ++i) {
        char text[64];
        // "READS WRITES": a disk whose count cannot be read is not waited for.
        if (!ReadSmallFile(devices[i].inflight, text, sizeof text)) continue;
        const char* c = text;
        while (*c == ' ') ++c;
        if (*c != '0' || (c[1] >= '0' && c[1] <= '9')) return false;
    }
    return true;
}

// The last close of a block device waits for the pages a read of it still
// has in flight, and holds the device's next open behind it: a process
// ending while its disk hangs would stay until the disk answers, and so
// would the next start's open. A child keeps the devices open instead,
// one child per device: a later end leaves a device a child holds already
// to that one. The child asks the kernel every little while whether the
// disk's reads in flight ended, and ends then or at its bound; it runs no
// code but system calls, and waits in none the disk can hold.
void HandDevicesOn()
{
    tagHeldDevice devices[kReadSlots];
    const int count = DevicesToHold(devices);
    if (count == 0 || ::fork() != 0) return;
    // Only the devices stay open.
    int kept[kReadSlots];
    for (int i = 0; i < count; ++i) kept[i] = devices[i].fd;
    StartHolderChild(kept, count);
    NameTheHolder();
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (ReadsEnded(devices, count) || now.tv_sec - start.tv_sec >= kHoldSeconds) break;
        const timespec pause{0, kLookEveryNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
    ::_exit(0);
}

void EndWithoutWaiting(int status, void*)
{
    if (g_underWay.load() == 0) return;
    std::fflush(nullptr);
    HandDevicesOn();
    RemovedAtEnd::HandOn();
    ::_exit(status);
}

void WatchTheEnd()
{
    // Registered after every handler the process had when its first call
    // began, so it runs before them.
    static std::once_flag registered;
    std::call_once(registered, [] { ::on_exit(&EndWithoutWaiting, nullptr); });
}

}  // namespace

CallUnderWay::CallUnderWay()
{
    WatchTheEnd();
    ++g_underWay;
}

CallUnderWay::~CallUnderWay() { --g_underWay; }

ReadUnderWay::ReadUnderWay(int fd)
{
    if (fd < 0 || fd == INT_MAX) return;
    for (int slot = 0; slot < kReadSlots; ++slot) {
        int free = 0;
        if (!g_reading[slot].compare_exchange_strong(free, fd + 1)) continue;
        m_slot = slot;
        return;
    }
}

ReadUnderWay::~ReadUnderWay()
{
    if (m_slot >= 0) g_reading[m_slot].store(0);
}

}  // namespace blockio
