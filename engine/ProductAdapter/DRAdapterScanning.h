// Connects the product adapter to the scanning subsystem: the device
// manager's scanner factory and the adapter's scanner services over the
// engine's scanner. The adapter installs them when it is made, unless other
// services are installed already (tests install fakes).
#pragma once

namespace NORV {

void InstallAdapterScanning();

}  // namespace NORV
