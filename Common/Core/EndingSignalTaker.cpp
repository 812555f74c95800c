#include "Core/EndingSignalTaker.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "Core/EndingSignals.h"

namespace BaseCore {

namespace {

// Exit code of a program ended by a signal, less the signal's number.
constexpr int kExitBase = 128;

std::atomic<EndingSignalListener> g_listener{nullptr};

// The ending signals not ignored now: those the taking thread waits for.
sigset_t Taken()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) {
        struct sigaction present {};
        if (sigaction(signal, nullptr, &present) == 0 && present.sa_handler != SIG_IGN) sigaddset(&set, signal);
    }
    return set;
}

void Take(sigset_t set)
{
    pthread_setname_np(pthread_self(), "ending-signals");
    for (;;) {
        const int signal = sigwaitinfo(&set, nullptr);
        if (signal < 0) {
            if (errno == EINTR) continue;
            return;
        }
        const EndingSignalListener listener = g_listener.load();
        if (listener == nullptr) _exit(kExitBase + signal);
        listener(signal);
    }
}

}  // namespace

void TakeEndingSignals()
{
    static std::once_flag started;
    std::call_once(started, [] {
        const sigset_t set = Taken();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        // The taking thread inherits the mask sigwaitinfo needs.
        std::thread(&Take, set).detach();
    });
}

void ListenToEndingSignals(EndingSignalListener listener) { g_listener.store(listener); }

}  // namespace BaseCore
