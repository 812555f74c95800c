// Recursive mutex with a timed lock, and the critical sections built on it.
#pragma once

#include "Core/RecursiveMutex.h"

class CXMutex {
public:
    CXMutex();
    virtual ~CXMutex();
    CXMutex(const CXMutex&) = delete;
    CXMutex& operator=(const CXMutex&) = delete;

    // ms == kTarskInfinite blocks; otherwise tries ms/10 + 1 times, 10 ms apart.
    bool Lock(unsigned ms);
    bool Unlock();

private:
    BaseCore::CRecursiveMutex m_mutex;
};

// A critical section is a heap CXMutex passed around as void*.
void* init_critical();
void delete_critical(void* cs);
void enter_critical(void* cs);
bool leave_critical(void* cs);

class CCriticalAutoLock {
public:
    explicit CCriticalAutoLock(void* cs);
    ~CCriticalAutoLock();
    CCriticalAutoLock(const CCriticalAutoLock&) = delete;
    CCriticalAutoLock& operator=(const CCriticalAutoLock&) = delete;

private:
    void* m_cs;
};
