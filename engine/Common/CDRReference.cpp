/*
 * Counts references atomically; the Release that finds the count at 1 or below, or any Free
 * regardless of the count, runs BeforeDestroy and then deletes the object.
 */
#include "Common/CDRReference.h"

namespace NORV {

int CDRReference::AddRef() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }

int CDRReference::Release()
{
    int before = m_count.fetch_sub(1, std::memory_order_acq_rel);
    if (before > 1) return before - 1;
    Destroy();
    return 0;
}

int CDRReference::GetCount() { return m_count.load(std::memory_order_relaxed); }

void CDRReference::Free() { Destroy(); }

void CDRReference::Destroy()
{
    BeforeDestroy();
    delete this;
}

}  // namespace NORV
