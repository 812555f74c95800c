// A recursive mutex: the thread that holds it may lock it again.
#pragma once

#include <pthread.h>

#include "XloUtil.h"

namespace xlo {

class CLock {
public:
    // Throws the failing call's name as a text ("pthread_mutex_init: ").
    CLock();
    virtual ~CLock();
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    // kXloInfinite waits and answers true; otherwise tries every 10
    // milliseconds, timeoutMs / 10 + 1 times in all.
    bool Lock(unsigned timeoutMs = kXloInfinite);
    bool Unlock();

private:
    pthread_mutexattr_t m_attributes;
    pthread_mutex_t m_mutex;
};

}  // namespace xlo
