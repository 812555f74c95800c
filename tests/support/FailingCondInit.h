// Makes pthread_cond_init fail while a CFailCondInit lives, so tests can reach
// the set-up failure of events. Include it in one file of a test program that
// is linked with -Wl,--wrap=pthread_cond_init.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cerrno>

inline std::atomic<bool> g_failCondInit{false};

extern "C" int __real_pthread_cond_init(pthread_cond_t* cond, const pthread_condattr_t* attr);
extern "C" int __wrap_pthread_cond_init(pthread_cond_t* cond, const pthread_condattr_t* attr)
{
    if (g_failCondInit) return ENOMEM;
    return __real_pthread_cond_init(cond, attr);
}

class CFailCondInit {
public:
    CFailCondInit() { g_failCondInit = true; }
    ~CFailCondInit() { g_failCondInit = false; }
    CFailCondInit(const CFailCondInit&) = delete;
    CFailCondInit& operator=(const CFailCondInit&) = delete;
};
