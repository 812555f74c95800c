/*
 * Keeps the installed lost-volume group hooks in one slot; Set replaces them, Get returns a copy.
 */
#include "Scaner/DRLostVolumeHooks.h"

#include "Common/CDRHookSlot.h"

namespace NORV {

namespace {

CDRHookSlot<tagLostVolumeGroupHooks> g_slot;

}  // namespace

void SetLostVolumeGroupHooks(const tagLostVolumeGroupHooks& hooks) { g_slot.Set(hooks); }

tagLostVolumeGroupHooks GetLostVolumeGroupHooks() { return g_slot.Get(); }

}  // namespace NORV
