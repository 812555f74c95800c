#include "blockio/CallUnderWay.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace blockio {

namespace {

std::atomic<unsigned> g_underWay{0};

void EndWithoutWaiting(int status, void*)
{
    if (g_underWay.load() == 0) return;
    std::fflush(nullptr);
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

}  // namespace blockio
