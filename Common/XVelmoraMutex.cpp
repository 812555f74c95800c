/*
 * Puts a validity flag in front of a BaseCore recursive mutex and exposes it both as a class and
 * as void* critical sections. The critical-section functions pass each lock and unlock result to
 * VELMORA_CHECK. CXVelmoraMutexAutoLock ignores those results.
 */
#include "XVelmoraMutex.h"

#include "VelmoraBasedCheck.h"
#include "VelmoraBasedSystem.h"

namespace VelmoraBased {

CXVelmoraMutex::CXVelmoraMutex() = default;

CXVelmoraMutex::~CXVelmoraMutex() { m_valid = false; }

// Short-circuits, so an invalid mutex never touches m_mutex.
bool CXVelmoraMutex::Lock(unsigned ms) { return m_valid && m_mutex.Lock(ms); }

bool CXVelmoraMutex::Unlock()
{
    if (m_valid) m_mutex.Unlock();
    return m_valid;
}

// The caller owns the result and must free it only through velmora_delete_critical, because it is
// a CXVelmoraMutex behind a void*.
void* velmora_init_critical() { return new CXVelmoraMutex; }

void velmora_delete_critical(void* cs) { delete static_cast<CXVelmoraMutex*>(cs); }

void velmora_enter_critical(void* cs)
{
    if (cs) VELMORA_CHECK(static_cast<CXVelmoraMutex*>(cs)->Lock(kVelmoraInfinite));
}

void velmora_leave_critical(void* cs)
{
    if (cs) VELMORA_CHECK(static_cast<CXVelmoraMutex*>(cs)->Unlock());
}

CVelmoraCriticalAutoLock::CVelmoraCriticalAutoLock(void* cs) : m_cs(cs) { velmora_enter_critical(m_cs); }

CVelmoraCriticalAutoLock::~CVelmoraCriticalAutoLock() { velmora_leave_critical(m_cs); }

CXVelmoraMutexAutoLock::CXVelmoraMutexAutoLock(CXVelmoraMutex* mutex) : m_mutex(mutex)
{
    if (m_mutex) m_mutex->Lock(kVelmoraInfinite);
}

CXVelmoraMutexAutoLock::~CXVelmoraMutexAutoLock()
{
    if (m_mutex) m_mutex->Unlock();
}

}  // namespace VelmoraBased
