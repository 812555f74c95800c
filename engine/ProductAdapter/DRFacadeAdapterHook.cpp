/*
 * Keeps the installed adapter lookup in an atomic, so installing and using it may run on different
 * threads, and each call loads it afresh.
 */
#include "ProductAdapter/DRFacadeAdapterHook.h"

#include <atomic>

namespace NORV {

namespace {

std::atomic<DRFacadeAdapterLookup> g_lookup{nullptr};

}  // namespace

void SetFacadeAdapterLookup(DRFacadeAdapterLookup lookup) { g_lookup.store(lookup); }

DRFacadeAdapterLookup GetFacadeAdapterLookup() { return g_lookup.load(); }

IDRProductAdapter* GetFacadeAdapter()
{
    const DRFacadeAdapterLookup lookup = g_lookup.load();
    // With no lookup installed the answer is null, and nothing is called.
    return lookup ? lookup() : nullptr;
}

}  // namespace NORV
