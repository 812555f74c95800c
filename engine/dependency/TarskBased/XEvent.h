// Event with manual or automatic reset; waits use the monotonic clock.
#pragma once

#include <pthread.h>

class CXEvent {
public:
    CXEvent(bool autoReset, bool initialState);
    ~CXEvent();
    CXEvent(const CXEvent&) = delete;
    CXEvent& operator=(const CXEvent&) = delete;

    void Set();
    void Reset();
    // True when signalled within ms; an auto-reset event is then cleared.
    bool Wait(unsigned ms);

private:
    bool m_autoReset;
    bool m_signalled;
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
};
