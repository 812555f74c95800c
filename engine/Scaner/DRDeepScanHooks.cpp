/*
 * Keeps the deep-scan hooks in one process-wide slot; Set replaces the whole set and Get returns
 * it by value.
 */
#include "Scaner/DRDeepScanHooks.h"

#include "Common/CDRHookSlot.h"

namespace NORV {

namespace {

CDRHookSlot<tagDeepScanHooks> g_slot;

}  // namespace

void SetDeepScanHooks(const tagDeepScanHooks& hooks) { g_slot.Set(hooks); }

tagDeepScanHooks GetDeepScanHooks() { return g_slot.Get(); }

}  // namespace NORV
