// Event with manual or automatic reset. When its system objects cannot be made
// it stays invalid for its whole life: Wait answers false at once, Set and
// Reset do nothing.
#pragma once

#include "Core/Event.h"

namespace VelmoraBased {

class CXVelmoraEvent {
public:
    CXVelmoraEvent(bool autoReset, bool initialState);
    ~CXVelmoraEvent();
    CXVelmoraEvent(const CXVelmoraEvent&) = delete;
    CXVelmoraEvent& operator=(const CXVelmoraEvent&) = delete;

    void Set();
    void Reset();
    // True when signalled within ms (kVelmoraInfinite: no limit); an
    // auto-reset event is then cleared.
    bool Wait(unsigned ms);

private:
    BaseCore::CEvent m_event;
};

}  // namespace VelmoraBased
