// How a process ends while a call that may never come back is under way.
#include "blockio/CallUnderWay.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kStatus = 7;

int g_toParent = -1;

// An exit handler the process had before its first call: it tells the
// parent that it ran.
void TellTheHandlerRan()
{
    const char ran = 'r';
    (void)!::write(g_toParent, &ran, 1);
}

[[noreturn]] void RunChild(bool callComesBack)
{
    std::atexit(&TellTheHandlerRan);
    int never[2];
    if (::pipe(never) != 0) ::_exit(1);
    std::atomic<bool> began{false};
    // The call waits on a pipe nobody writes to, as a read of a disk that hangs.
    std::thread caller([&] {
        const blockio::CallUnderWay call;
        began = true;
        char byte;
        (void)!::read(never[0], &byte, 1);
    });
    while (!began) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (callComesBack) {
        ::close(never[1]);
        caller.join();
    } else {
        caller.detach();
    }
    std::exit(kStatus);
}

struct tagEnd {
    bool handlersRan;
    int status;
};

tagEnd EndOfAChild(bool callComesBack)
{
    int told[2];
    if (::pipe(told) != 0) return {false, -1};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(told[0]);
        g_toParent = told[1];
        RunChild(callComesBack);
    }
    ::close(told[1]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) status = -1;
    char byte;
    const bool ran = ::read(told[0], &byte, 1) == 1;
    ::close(told[0]);
    return {ran, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(CallUnderWay, AProcessEndingDuringACallEndsAtOnceWithItsStatus)
{
    struct tagCase {
        const char* name;
        bool callComesBack;
        bool handlersRun;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"a call still under way: no handler runs under it", false, false},
        {"the call came back: the process ends as any other", true, true},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const tagEnd end = EndOfAChild(c.callComesBack);
        EXPECT_EQ(end.status, kStatus);
        EXPECT_EQ(end.handlersRan, c.handlersRun);
    }
}

}  // namespace
