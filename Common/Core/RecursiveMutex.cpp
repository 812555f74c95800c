/*
 * Wraps a recursive pthread mutex, which the owning thread may lock again and must unlock as
 * often. An infinite Lock blocks in pthread_mutex_lock; a timed Lock tries every kPollMs and
 * sleeps between tries.
 */
#include "Core/RecursiveMutex.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "Core/Clock.h"
#include "Core/CoreCheck.h"

namespace BaseCore {

CRecursiveMutex::CRecursiveMutex()
{
    BASECORE_CHECK(pthread_mutexattr_init(&m_attr) == 0);
    BASECORE_CHECK(pthread_mutexattr_settype(&m_attr, PTHREAD_MUTEX_RECURSIVE) == 0);
    BASECORE_CHECK(pthread_mutex_init(&m_mutex, &m_attr) == 0);
}

CRecursiveMutex::~CRecursiveMutex()
{
    pthread_mutexattr_destroy(&m_attr);
    pthread_mutex_destroy(&m_mutex);
}

bool CRecursiveMutex::Lock(unsigned ms)
{
    if (ms == kInfinite) {
        int err = pthread_mutex_lock(&m_mutex);
        if (err != 0) {
            std::fprintf(stderr, "pthread_mutex_lock failed: %d\n", err);
            BASECORE_CHECK(err == 0);
        }
        return true;
    }
    // Example: ms 250 with a poll of 100 tries at 0, 100 and 200 ms, then answers false once less
    // than one poll is left.
    for (uint64_t elapsed = 0;; elapsed += kPollMs) {
        int err = pthread_mutex_trylock(&m_mutex);
        if (err == 0) return true;
        // EBUSY, held by another thread, is the only failure that keeps the loop going; any other
        // error fails the check.
        BASECORE_CHECK(err == EBUSY);
        Sleep(kPollMs);
        if (ms - elapsed < kPollMs) return false;
    }
}

void CRecursiveMutex::Unlock() { BASECORE_CHECK(pthread_mutex_unlock(&m_mutex) == 0); }

}  // namespace BaseCore
