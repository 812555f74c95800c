/*
 * Exposes std::mutex, a self-resetting wake flag and std::thread behind opaque pointers. Each init
 * or create pairs with its own destroy, which casts back to the same type.
 */
#include "PthreadX.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace {

struct tagWakeCondition {
    std::mutex lock;
    std::condition_variable wake;
    // Set by a signal and cleared by the wait that sees it. A signal sent before the wait is not
    // lost, and several signals before one wait count as one.
    bool signalled = false;
};

}  // namespace

// Null when allocation fails; lock and unlock then do nothing.
void* pthreadx_mutex_init() { return new (std::nothrow) std::mutex; }

void pthreadx_mutex_lock(void* mutex)
{
    if (mutex) static_cast<std::mutex*>(mutex)->lock();
}

void pthreadx_mutex_unlock(void* mutex)
{
    if (mutex) static_cast<std::mutex*>(mutex)->unlock();
}

void pthreadx_mutex_destroy(void* mutex) { delete static_cast<std::mutex*>(mutex); }

void* pthreadx_cond_init() { return new (std::nothrow) tagWakeCondition; }

int pthreadx_cond_wait(void* cond)
{
    if (cond == nullptr) return -1;
    auto* condition = static_cast<tagWakeCondition*>(cond);
    std::unique_lock<std::mutex> hold(condition->lock);
    condition->wake.wait(hold, [condition] { return condition->signalled; });
    condition->signalled = false;
    return 0;
}

// The int argument is unused.
void pthreadx_cond_signal(void* cond, int)
{
    if (cond == nullptr) return;
    auto* condition = static_cast<tagWakeCondition*>(cond);
    {
        std::lock_guard<std::mutex> hold(condition->lock);
        condition->signalled = true;
    }
    condition->wake.notify_one();
}

void pthreadx_cond_destroy(void* cond) { delete static_cast<tagWakeCondition*>(cond); }

void* pthreadx_create(int (*body)(void*), void* argument)
{
    if (body == nullptr) return nullptr;
    try {
        // The body's int result is discarded, and an exception escaping the body ends the program,
        // as with any std::thread.
        return new std::thread([body, argument] { body(argument); });
    } catch (...) {
        return nullptr;
    }
}

void pthreadx_destroy(void* thread)
{
    auto* running = static_cast<std::thread*>(thread);
    if (running == nullptr) return;
    // Blocks until the body returns.
    if (running->joinable()) running->join();
    delete running;
}

void pthreadx_sleep(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

unsigned long pthreadx_self() { return static_cast<unsigned long>(pthread_self()); }

void pthreadx_exit() { pthread_exit(nullptr); }
