// The scanning subsystem's side of the slots through which others reach it:
// the device manager's scanner factory and scanner manager, the deep scan's
// filter thread and node grouping, and the lost-volume test's questions to a
// node group. InstallEngine puts them in.
#pragma once

#include "DeviceManager/DRScannerServices.h"
#include "Scaner/DRDeepScanHooks.h"
#include "Scaner/DRLostVolumeHooks.h"

namespace NORV {

tagScannerServices MakeScannerServices();
tagDeepScanHooks MakeDeepScanHooks();
tagLostVolumeGroupHooks MakeLostVolumeGroupHooks();

}  // namespace NORV
