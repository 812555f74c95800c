/*
 * Implements CEvent over one pthread mutex and one condition variable bound to the monotonic
 * clock. m_signalled is read and written only under the mutex, and Set broadcasts so every waiter
 * rechecks it. For an auto-reset event Wait clears the flag on its way out, so only the first
 * waiter to take the mutex after a Set passes. DeadlineAfter turns a relative wait into the
 * absolute monotonic deadline that pthread_cond_timedwait needs.
 */
#include "Core/Event.h"

#include <ctime>

#include "Core/Clock.h"

namespace BaseCore {

namespace {

// Example: a clock at 5 s 700000000 ns and ms 1500 give 6 s 1200000000 ns, carried to 7 s
// 200000000 ns; one carry is enough since both nanosecond parts were below a second.
timespec DeadlineAfter(unsigned ms)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

}  // namespace

CEvent::CEvent(bool autoReset, bool initialState) : m_autoReset(autoReset), m_signalled(initialState)
{
    // On failure the constructor returns with m_failedCall set, so IsValid is false and no later
    // call touches the uninitialised mutex or condition.
    m_error = pthread_mutex_init(&m_mutex, nullptr);
    if (m_error != 0) {
        m_failedCall = "pthread_mutex_init";
        return;
    }
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // A wall-clock jump must not stretch or cut a timed wait.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    m_error = pthread_cond_init(&m_cond, &attr);
    pthread_condattr_destroy(&attr);
    if (m_error != 0) {
        m_failedCall = "pthread_cond_init";
        // The mutex was made, so it is destroyed here; the destructor skips an invalid event and
        // would not.
        pthread_mutex_destroy(&m_mutex);
    }
}

CEvent::~CEvent()
{
    if (!IsValid()) return;
    pthread_mutex_destroy(&m_mutex);
    pthread_cond_destroy(&m_cond);
}

void CEvent::Set()
{
    if (!IsValid()) return;
    pthread_mutex_lock(&m_mutex);
    m_signalled = true;
    // Broadcast rather than signal: a manual-reset event must release every waiter, and each
    // waiter's loop rechecks the flag.
    pthread_cond_broadcast(&m_cond);
    pthread_mutex_unlock(&m_mutex);
}

void CEvent::Reset()
{
    if (!IsValid()) return;
    pthread_mutex_lock(&m_mutex);
    m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
}

bool CEvent::Wait(unsigned ms)
{
    if (!IsValid()) return false;
    pthread_mutex_lock(&m_mutex);
    if (ms == kInfinite) {
        while (!m_signalled) pthread_cond_wait(&m_cond, &m_mutex);
    } else if (!m_signalled) {
        // The deadline is fixed once before the loop, so spurious wakeups do not lengthen the
        // total wait.
        timespec deadline = DeadlineAfter(ms);
        while (!m_signalled) {
            // A timeout or other error ends the wait as false unless the flag was set meanwhile; a
            // Set that lands just as the time runs out still counts.
            if (pthread_cond_timedwait(&m_cond, &m_mutex, &deadline) != 0 && !m_signalled) {
                pthread_mutex_unlock(&m_mutex);
                return false;
            }
        }
    }
    if (m_autoReset) m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
    return true;
}

}  // namespace BaseCore
