// Recursive mutex with a timed lock, the critical sections built on it and the
// scoped guards. Misuse the system reports (an invalid or foreign mutex) stops
// the program; nothing raises.
#pragma once

#include "Core/RecursiveMutex.h"

namespace VelmoraBased {

class CXVelmoraMutex {
public:
    CXVelmoraMutex();
    virtual ~CXVelmoraMutex();
    CXVelmoraMutex(const CXVelmoraMutex&) = delete;
    CXVelmoraMutex& operator=(const CXVelmoraMutex&) = delete;

    // kVelmoraInfinite blocks; otherwise tries ms/10 + 1 times, 10 ms apart.
    // False at once for an invalid mutex.
    bool Lock(unsigned ms);
    // Returns whether the mutex is valid.
    bool Unlock();

private:
    bool m_valid = true;
    BaseCore::CRecursiveMutex m_mutex;
};

// A critical section is a heap CXVelmoraMutex passed around as void*; a null
// one is ignored by every function here.
void* velmora_init_critical();
void velmora_delete_critical(void* cs);
void velmora_enter_critical(void* cs);
void velmora_leave_critical(void* cs);

class CVelmoraCriticalAutoLock {
public:
    explicit CVelmoraCriticalAutoLock(void* cs);
    ~CVelmoraCriticalAutoLock();
    CVelmoraCriticalAutoLock(const CVelmoraCriticalAutoLock&) = delete;
    CVelmoraCriticalAutoLock& operator=(const CVelmoraCriticalAutoLock&) = delete;

private:
    void* m_cs;
};

class CXVelmoraMutexAutoLock {
public:
    explicit CXVelmoraMutexAutoLock(CXVelmoraMutex* mutex);
    ~CXVelmoraMutexAutoLock();
    CXVelmoraMutexAutoLock(const CXVelmoraMutexAutoLock&) = delete;
    CXVelmoraMutexAutoLock& operator=(const CXVelmoraMutexAutoLock&) = delete;

private:
    CXVelmoraMutex* m_mutex;
};

}  // namespace VelmoraBased
