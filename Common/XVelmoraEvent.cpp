/*
 * Each member forwards to the owned BaseCore::CEvent; the reset mode and initial state are fixed
 * at construction.
 */
#include "XVelmoraEvent.h"

namespace VelmoraBased {

CXVelmoraEvent::CXVelmoraEvent(bool autoReset, bool initialState) : m_event(autoReset, initialState) {}

CXVelmoraEvent::~CXVelmoraEvent() = default;

void CXVelmoraEvent::Set() { m_event.Set(); }

void CXVelmoraEvent::Reset() { m_event.Reset(); }

bool CXVelmoraEvent::Wait(unsigned ms) { return m_event.Wait(ms); }

}  // namespace VelmoraBased
