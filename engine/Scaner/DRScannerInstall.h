// Hands the device manager the scanner factory and the scanner manager, so
// that its GetScanner answers with a real scanner, and gives the deep scan
// its filter thread and node grouping.
#pragma once

namespace NORV {

// Installs the entry points; idempotent.
void InstallScannerServices();

}  // namespace NORV
