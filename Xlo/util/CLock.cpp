/*
 * Wraps a pthread mutex made recursive through an attribute object that lives as long as the lock.
 * Lock either blocks or polls with trylock.
 */
#include "CLock.h"

#include "XloUtil.h"

namespace xlo {

CLock::CLock()
{
    if (pthread_mutexattr_init(&m_attributes) != 0) throw "pthread_mutexattr_init: ";
    if (pthread_mutexattr_settype(&m_attributes, PTHREAD_MUTEX_RECURSIVE) != 0) {
        pthread_mutexattr_destroy(&m_attributes);
        throw "pthread_mutexattr_settype: ";
    }
    if (pthread_mutex_init(&m_mutex, &m_attributes) != 0) {
        pthread_mutexattr_destroy(&m_attributes);
        throw "pthread_mutex_init: ";
    }
}

CLock::~CLock()
{
    pthread_mutexattr_destroy(&m_attributes);
    pthread_mutex_destroy(&m_mutex);
}

bool CLock::Lock(unsigned timeoutMs)
{
    if (timeoutMs == kXloInfinite) return pthread_mutex_lock(&m_mutex) == 0;
    // For example, 25 ms gives 3 tries with two 10 ms sleeps between them, and 0 gives a single
    // try. No sleep follows the last try.
    const unsigned tries = timeoutMs / 10 + 1;
    for (unsigned i = 0; i < tries; ++i) {
        if (pthread_mutex_trylock(&m_mutex) == 0) return true;
        if (i + 1 < tries) SleepMs(10);
    }
    return false;
}

bool CLock::Unlock() { return pthread_mutex_unlock(&m_mutex) == 0; }

}  // namespace xlo
