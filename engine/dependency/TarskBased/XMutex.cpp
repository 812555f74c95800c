/*
 * Forwards locking to the core recursive mutex. Critical sections are heap CXMutex objects handed
 * out as void*, and the helpers below cast them back.
 */
#include "TarskBased/XMutex.h"

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskTime.h"

CXMutex::CXMutex() = default;

CXMutex::~CXMutex() = default;

bool CXMutex::Lock(unsigned ms) { return m_mutex.Lock(ms); }

bool CXMutex::Unlock()
{
    m_mutex.Unlock();
    return true;
}

namespace {

CXMutex* AsMutex(void* cs)
{
    // A null section raises kErrBadPointer instead of being used.
    if (!cs) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
    return static_cast<CXMutex*>(cs);
}

}  // namespace

void* init_critical() { return new CXMutex; }

void delete_critical(void* cs) { delete AsMutex(cs); }

// Waits with no limit; the result of Lock goes through TARSK_CHECK.
void enter_critical(void* cs) { TARSK_CHECK(AsMutex(cs)->Lock(kTarskInfinite)); }

bool leave_critical(void* cs) { return AsMutex(cs)->Unlock(); }

CCriticalAutoLock::CCriticalAutoLock(void* cs) : m_cs(cs) { enter_critical(cs); }

CCriticalAutoLock::~CCriticalAutoLock()
{
    if (m_cs) static_cast<CXMutex*>(m_cs)->Unlock();
}
