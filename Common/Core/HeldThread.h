// A thread created held: it runs its body once, after Resume(). The body's
// result is the exit code; whatever the body raises is the owner's to catch.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace BaseCore {

class CHeldThread {
public:
    explicit CHeldThread(std::function<int()> body);
    // Joins the thread. One that was never resumed ends without running its body.
    ~CHeldThread();
    CHeldThread(const CHeldThread&) = delete;
    CHeldThread& operator=(const CHeldThread&) = delete;

    // Creates the thread, held; false when the system refuses.
    bool Start();
    // Only looked at before the body starts.
    void Suspend();
    void Resume();
    bool IsSuspended() const { return m_held; }

    // True once the thread has ended; kInfinite waits without limit.
    bool Wait(unsigned ms);
    // Once resumed: waits for the end and joins the thread now, for an owner
    // that may live as long as the process; the destructor then joins nothing.
    void Join();
    // False while the thread runs (code is then left alone); -1 when it ended
    // without running its body.
    bool GetExitCode(unsigned& code) const;
    pthread_t GetHandle() const { return m_thread; }

private:
    static void* ThreadProc(void* self);
    void Run();

    // Sets a flag the other side waits for, and wakes it.
    void Signal(std::atomic<bool>& flag, bool value);

    std::function<int()> m_body;
    // Guards the changes of held and running, so that their waits wake at once.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::atomic<bool> m_held{true};
    std::atomic<bool> m_running{true};
    std::atomic<int> m_exitCode{0};
    // Set when the object goes away before it was ever resumed.
    std::atomic<bool> m_abandoned{false};
    bool m_started = false;
    pthread_t m_thread{};
};

}  // namespace BaseCore
