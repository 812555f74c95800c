/*
 * Keeps the scanner entry points in one process-wide hook slot; SetScannerServices replaces all
 * four, and GetScannerServices returns them as a copy.
 */
#include "DeviceManager/DRScannerServices.h"

#include "Common/CDRHookSlot.h"

namespace NORV {

namespace {

CDRHookSlot<tagScannerServices> g_slot;

}  // namespace

void SetScannerServices(const tagScannerServices& services) { g_slot.Set(services); }

tagScannerServices GetScannerServices() { return g_slot.Get(); }

}  // namespace NORV
