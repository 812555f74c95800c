#include "TarskBased/XMutex.h"

#include <cerrno>
#include <cstdio>

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskTime.h"

CXMutex::CXMutex()
{
    TARSK_CHECK(pthread_mutexattr_init(&m_attr) == 0);
    TARSK_CHECK(pthread_mutexattr_settype(&m_attr, PTHREAD_MUTEX_RECURSIVE) == 0);
    TARSK_CHECK(pthread_mutex_init(&m_mutex, &m_attr) == 0);
}

CXMutex::~CXMutex()
{
    pthread_mutexattr_destroy(&m_attr);
    pthread_mutex_destroy(&m_mutex);
}

bool CXMutex::Lock(unsigned ms)
{
    if (ms == kTarskInfinite) {
        int err = pthread_mutex_lock(&m_mutex);
        if (err != 0) {
            std::fprintf(stderr, "pthread_mutex_lock failed: %d\n", err);
            TARSK_CHECK(err == 0);
        }
        return true;
    }
    for (unsigned elapsed = 0;; elapsed += 10) {
        int err = pthread_mutex_trylock(&m_mutex);
        if (err == 0) return true;
        TARSK_CHECK(err == EBUSY);
        TarskBased_Sleep(10);
        if (elapsed >= ms || ms - elapsed < 10) return false;
    }
}

bool CXMutex::Unlock()
{
    TARSK_CHECK(pthread_mutex_unlock(&m_mutex) == 0);
    return true;
}

namespace {

CXMutex* AsMutex(void* cs)
{
    if (!cs) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
    return static_cast<CXMutex*>(cs);
}

}  // namespace

void* init_critical()
{
    return new CXMutex;
}

void delete_critical(void* cs)
{
    delete AsMutex(cs);
}

void enter_critical(void* cs)
{
    TARSK_CHECK(AsMutex(cs)->Lock(kTarskInfinite));
}

bool leave_critical(void* cs)
{
    return AsMutex(cs)->Unlock();
}

CCriticalAutoLock::CCriticalAutoLock(void* cs) : m_cs(cs)
{
    enter_critical(cs);
}

CCriticalAutoLock::~CCriticalAutoLock()
{
    if (m_cs) static_cast<CXMutex*>(m_cs)->Unlock();
}
