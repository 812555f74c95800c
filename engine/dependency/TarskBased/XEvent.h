// Event with manual or automatic reset; waits use the monotonic clock. A
// failed set-up raises 10021008 with the failed call and the system's reason.
#pragma once

#include "Core/Event.h"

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
    BaseCore::CEvent m_event;
};
