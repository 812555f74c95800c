// Times a bounded wait while the waiting process is held still (stopped and
// continued), as a loaded machine may hold it: a wait measured on the clock
// ends once it runs again, one that counts its sleep steps goes on for the
// steps it has left.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

struct tagHeldWait {
    long tookMs = -1;         // the wait's length, -1 when the child failed
    long continuedAtMs = -1;  // when the child ran again, from the wait's start
};

// start runs in a child process before the timed wait, wait is the wait,
// finish releases what start made. Times are in milliseconds.
template <class Start, class Wait, class Finish>
tagHeldWait HeldWait(Start start, Wait wait, Finish finish, unsigned heldAfterMs, unsigned heldForMs)
{
    tagHeldWait held;
    int channel[2];
    if (pipe(channel) != 0) return held;
    const pid_t child = fork();
    if (child < 0) return held;
    if (child == 0) {
        close(channel[0]);
        start();
        const char ready = 'r';
        (void)!write(channel[1], &ready, 1);
        const auto begin = std::chrono::steady_clock::now();
        wait();
        const long tookMs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count());
        (void)!write(channel[1], &tookMs, sizeof(tookMs));
        finish();
        _exit(0);
    }
    close(channel[1]);
    char ready = 0;
    if (read(channel[0], &ready, 1) == 1) {
        // A loaded machine may stretch these sleeps too: the time the child
        // ran again is measured, not assumed.
        const auto begin = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(heldAfterMs));
        kill(child, SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(heldForMs));
        kill(child, SIGCONT);
        held.continuedAtMs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count());
        long tookMs = -1;
        if (read(channel[0], &tookMs, sizeof(tookMs)) == sizeof(tookMs)) held.tookMs = tookMs;
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return held;
}
