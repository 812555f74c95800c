// Hands the device manager the scanner factory and the scanner manager, so
// that its GetScanner answers with a real scanner.
#pragma once

namespace NORV {

// Installs the entry points; idempotent.
void InstallScannerServices();

}  // namespace NORV
