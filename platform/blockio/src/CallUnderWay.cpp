#include "blockio/CallUnderWay.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <mutex>

#include "ReadUnderWay.h"

namespace blockio {

namespace {

std::atomic<unsigned> g_underWay{0};

// Reads under way at once that the end of the process can hand on; more are
// rare (a few reading threads per disk), and one left out only costs the
// wait the hand-over saves.
constexpr int kReadSlots = 64;
// Each slot holds a descriptor plus one; 0 is free.
std::atomic<int> g_reading[kReadSlots];

// A block of every device, aligned for a direct read: the child reads into
// it, and allocates nothing after the fork.
constexpr size_t kBlockBytes = 0x1000;  // 4 KiB
alignas(kBlockBytes) unsigned char g_block[kBlockBytes];

bool IsBlockDevice(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISBLK(status.st_mode);
}

// The block devices reads are under way on, sorted, each once.
int DevicesBeingRead(int (&devices)[kReadSlots])
{
    int count = 0;
    for (const std::atomic<int>& slot : g_reading) {
        const int fd = slot.load() - 1;
        if (fd >= 0 && IsBlockDevice(fd) && std::find(devices, devices + count, fd) == devices + count)
            devices[count++] = fd;
    }
    std::sort(devices, devices + count);
    return count;
}

// In the child: only the devices stay open.
void CloseAllBut(const int* kept, int count)
{
    unsigned from = 0;
    for (int i = 0; i < count; ++i) {
        const auto fd = static_cast<unsigned>(kept[i]);
        if (fd > from) ::close_range(from, fd - 1, 0);
        from = fd + 1;
    }
    ::close_range(from, UINT_MAX, 0);
}

// The last close of a block device waits for the pages a read of it still
// has in flight, and holds the device's next open behind it: a process
// ending while its disk hangs would stay until the disk answers, and so
// would the next start's open. A child keeps the devices open instead,
// reads each directly (behind what the stuck reads asked), and ends once
// they answered; it runs no code but system calls.
void HandDevicesOn()
{
    int devices[kReadSlots];
    const int count = DevicesBeingRead(devices);
    if (count == 0 || ::fork() != 0) return;
    CloseAllBut(devices, count);
    for (int i = 0; i < count; ++i) {
        const int flags = ::fcntl(devices[i], F_GETFL);
        if (flags >= 0 && ::fcntl(devices[i], F_SETFL, flags | O_DIRECT) == 0)
            (void)!::pread(devices[i], g_block, sizeof(g_block), 0);
    }
    ::_exit(0);
}

void EndWithoutWaiting(int status, void*)
{
    if (g_underWay.load() == 0) return;
    std::fflush(nullptr);
    HandDevicesOn();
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
