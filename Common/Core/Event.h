// Event with manual or automatic reset; timed waits use the monotonic clock.
// When its system objects cannot be made it stays invalid for its whole life
// and says which call failed and why: Wait answers false at once, Set and
// Reset do nothing.
#pragma once

#include <pthread.h>

namespace BaseCore {

class CEvent {
public:
    CEvent(bool autoReset, bool initialState);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    bool IsValid() const { return m_failedCall == nullptr; }
    // The system call that failed ("pthread_cond_init") and its error number.
    const char* GetFailedCall() const { return m_failedCall; }
    int GetError() const { return m_error; }

    void Set();
    void Reset();
    // True when signalled within ms (kInfinite: no limit); an auto-reset event
    // is then cleared.
    bool Wait(unsigned ms);

private:
    bool m_autoReset;
    bool m_signalled;
    const char* m_failedCall = nullptr;
    int m_error = 0;
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
};

}  // namespace BaseCore
