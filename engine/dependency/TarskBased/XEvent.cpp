/*
 * Wraps the core event and turns a failed set-up into an exception; Set, Reset and Wait pass
 * straight through.
 */
#include "TarskBased/XEvent.h"

#include <string>

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"

CXEvent::CXEvent(bool autoReset, bool initialState) : m_event(autoReset, initialState)
{
    if (!m_event.IsValid()) {
        // The message is the failed call's name followed by the system's reason.
        std::string call = std::string(m_event.GetFailedCall()) + ": ";
        TARSK_THROW(TarskBased::kErrGeneral, TarskBased::WithSystemError(call, m_event.GetError()).c_str());
    }
}

CXEvent::~CXEvent() = default;

void CXEvent::Set() { m_event.Set(); }

void CXEvent::Reset() { m_event.Reset(); }

bool CXEvent::Wait(unsigned ms) { return m_event.Wait(ms); }
