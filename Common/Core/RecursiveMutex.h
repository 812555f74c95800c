// Recursive mutex with a timed lock. Misuse the system reports (an invalid or
// foreign mutex) stops the program; nothing raises.
#pragma once

#include <pthread.h>

namespace BaseCore {

class CRecursiveMutex {
public:
    CRecursiveMutex();
    ~CRecursiveMutex();
    CRecursiveMutex(const CRecursiveMutex&) = delete;
    CRecursiveMutex& operator=(const CRecursiveMutex&) = delete;

    // kInfinite blocks; otherwise tries ms/10 + 1 times, 10 ms apart.
    bool Lock(unsigned ms);
    void Unlock();

private:
    pthread_mutexattr_t m_attr;
    pthread_mutex_t m_mutex;
};

}  // namespace BaseCore
