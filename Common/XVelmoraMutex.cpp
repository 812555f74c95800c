#include "XVelmoraMutex.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "VelmoraBasedCheck.h"
#include "VelmoraBasedSystem.h"

namespace VelmoraBased {

CXVelmoraMutex::CXVelmoraMutex()
{
    VELMORA_CHECK(pthread_mutexattr_init(&m_attr) == 0);
    VELMORA_CHECK(pthread_mutexattr_settype(&m_attr, PTHREAD_MUTEX_RECURSIVE) == 0);
    VELMORA_CHECK(pthread_mutex_init(&m_mutex, &m_attr) == 0);
    m_valid = true;
}

CXVelmoraMutex::~CXVelmoraMutex()
{
    if (!m_valid) return;
    m_valid = false;
    pthread_mutexattr_destroy(&m_attr);
    pthread_mutex_destroy(&m_mutex);
}

bool CXVelmoraMutex::Lock(unsigned ms)
{
    if (!m_valid) return false;
    if (ms == kVelmoraInfinite) {
        int err = pthread_mutex_lock(&m_mutex);
        if (err != 0) {
            std::fprintf(stderr, "pthread_mutex_lock failed: %d\n", err);
            VELMORA_CHECK(err == 0);
        }
        return true;
    }
    for (uint64_t elapsed = 0;; elapsed += 10) {
        int err = pthread_mutex_trylock(&m_mutex);
        if (err == 0) return true;
        VELMORA_CHECK(err == EBUSY);
        velmora_sleep(10);
        if (ms - elapsed < 10) return false;
    }
}

bool CXVelmoraMutex::Unlock()
{
    if (m_valid) VELMORA_CHECK(pthread_mutex_unlock(&m_mutex) == 0);
    return m_valid;
}

void* velmora_init_critical()
{
    return new CXVelmoraMutex;
}

void velmora_delete_critical(void* cs)
{
    delete static_cast<CXVelmoraMutex*>(cs);
}

void velmora_enter_critical(void* cs)
{
    if (cs) VELMORA_CHECK(static_cast<CXVelmoraMutex*>(cs)->Lock(kVelmoraInfinite));
}

void velmora_leave_critical(void* cs)
{
    if (cs) VELMORA_CHECK(static_cast<CXVelmoraMutex*>(cs)->Unlock());
}

CVelmoraCriticalAutoLock::CVelmoraCriticalAutoLock(void* cs) : m_cs(cs)
{
    velmora_enter_critical(m_cs);
}

CVelmoraCriticalAutoLock::~CVelmoraCriticalAutoLock()
{
    velmora_leave_critical(m_cs);
}

CXVelmoraMutexAutoLock::CXVelmoraMutexAutoLock(CXVelmoraMutex* mutex) : m_mutex(mutex)
{
    if (m_mutex) m_mutex->Lock(kVelmoraInfinite);
}

CXVelmoraMutexAutoLock::~CXVelmoraMutexAutoLock()
{
    if (m_mutex) m_mutex->Unlock();
}

}  // namespace VelmoraBased
