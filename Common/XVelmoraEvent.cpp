#include "XVelmoraEvent.h"

#include <ctime>

#include "VelmoraBasedSystem.h"

namespace VelmoraBased {

namespace {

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

CXVelmoraEvent::CXVelmoraEvent(bool autoReset, bool initialState)
    : m_autoReset(autoReset), m_signalled(initialState)
{
    if (pthread_mutex_init(&m_mutex, nullptr) != 0) return;
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // A wall-clock jump must not stretch or cut a timed wait.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    int err = pthread_cond_init(&m_cond, &attr);
    pthread_condattr_destroy(&attr);
    if (err != 0) {
        pthread_mutex_destroy(&m_mutex);
        return;
    }
    m_valid = true;
}

CXVelmoraEvent::~CXVelmoraEvent()
{
    if (!m_valid) return;
    m_valid = false;
    pthread_mutex_destroy(&m_mutex);
    pthread_cond_destroy(&m_cond);
}

void CXVelmoraEvent::Set()
{
    if (!m_valid) return;
    pthread_mutex_lock(&m_mutex);
    m_signalled = true;
    pthread_cond_broadcast(&m_cond);
    pthread_mutex_unlock(&m_mutex);
}

void CXVelmoraEvent::Reset()
{
    if (!m_valid) return;
    pthread_mutex_lock(&m_mutex);
    m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
}

bool CXVelmoraEvent::Wait(unsigned ms)
{
    if (!m_valid) return false;
    pthread_mutex_lock(&m_mutex);
    if (ms == kVelmoraInfinite) {
        while (!m_signalled) pthread_cond_wait(&m_cond, &m_mutex);
    } else {
        timespec deadline = DeadlineAfter(ms);
        while (!m_signalled) {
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

}  // namespace VelmoraBased
