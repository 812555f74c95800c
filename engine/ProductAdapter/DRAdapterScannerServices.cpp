/*
 * Keeps the installed scanner services in one hook slot: Set replaces the whole record at once,
 * and Get returns it by value.
 */
#include "ProductAdapter/DRAdapterScannerServices.h"

#include "Common/CDRHookSlot.h"

namespace NORV {

namespace {

CDRHookSlot<tagAdapterScannerServices> g_slot;

}  // namespace

void SetAdapterScannerServices(const tagAdapterScannerServices& services) { g_slot.Set(services); }

tagAdapterScannerServices GetAdapterScannerServices() { return g_slot.Get(); }

}  // namespace NORV
