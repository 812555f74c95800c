// Threads, mutexes and wake-up conditions behind opaque handles, for the
// feedback sender. Null handles mean failure and are ignored by every call.
#pragma once

#include "ShellExport.h"

extern "C" {
SHELL_EXPORT void* pthreadx_mutex_init();
SHELL_EXPORT void pthreadx_mutex_lock(void* mutex);
SHELL_EXPORT void pthreadx_mutex_unlock(void* mutex);
SHELL_EXPORT void pthreadx_mutex_destroy(void* mutex);

// A condition remembers a signal given while nobody waits: the next wait
// returns at once, so a sender that signals after queueing is never missed.
SHELL_EXPORT void* pthreadx_cond_init();
// 0 once signalled; -1 for a null handle.
SHELL_EXPORT int pthreadx_cond_wait(void* cond);
// The second argument is unused: one waiter is woken.
SHELL_EXPORT void pthreadx_cond_signal(void* cond, int);
SHELL_EXPORT void pthreadx_cond_destroy(void* cond);

SHELL_EXPORT void* pthreadx_create(int (*body)(void*), void* argument);
// Waits for the thread to end, then frees the handle.
SHELL_EXPORT void pthreadx_destroy(void* thread);
// Pauses for the given number of milliseconds.
SHELL_EXPORT void pthreadx_sleep(unsigned milliseconds);
SHELL_EXPORT unsigned long pthreadx_self();
SHELL_EXPORT void pthreadx_exit();
}
