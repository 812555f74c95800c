#include "TarskBased/XEvent.h"

#include <ctime>

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"

CXEvent::CXEvent(bool autoReset, bool initialState) : m_autoReset(autoReset), m_signalled(initialState)
{
    int err = pthread_mutex_init(&m_mutex, nullptr);
    if (err != 0)
        TARSK_THROW(TarskBased::kErrGeneral, TarskBased::WithSystemError("pthread_mutex_init: ", err).c_str());
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // A wall-clock jump must not stretch or cut a timed wait.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    err = pthread_cond_init(&m_cond, &attr);
    pthread_condattr_destroy(&attr);
    if (err != 0) {
        pthread_mutex_destroy(&m_mutex);
        TARSK_THROW(TarskBased::kErrGeneral, TarskBased::WithSystemError("pthread_cond_init: ", err).c_str());
    }
}

CXEvent::~CXEvent()
{
    pthread_mutex_destroy(&m_mutex);
    pthread_cond_destroy(&m_cond);
}

void CXEvent::Set()
{
    pthread_mutex_lock(&m_mutex);
    m_signalled = true;
    pthread_cond_broadcast(&m_cond);
    pthread_mutex_unlock(&m_mutex);
}

void CXEvent::Reset()
{
    pthread_mutex_lock(&m_mutex);
    m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
}

bool CXEvent::Wait(unsigned ms)
{
    pthread_mutex_lock(&m_mutex);
    if (ms == kTarskInfinite) {
        while (!m_signalled) pthread_cond_wait(&m_cond, &m_mutex);
    } else if (!m_signalled) {
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += ms / 1000;
        deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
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
