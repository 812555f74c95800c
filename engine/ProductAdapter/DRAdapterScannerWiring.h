// The adapter's scanner services over the engine's scanner; InstallEngine
// puts them in (tests put fakes in their place).
#pragma once

#include "ProductAdapter/DRAdapterScannerServices.h"

namespace NORV {

tagAdapterScannerServices MakeAdapterScannerServices();

}  // namespace NORV
