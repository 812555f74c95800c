// How the device manager reaches the scanning subsystem, which lies above it.
// InstallEngine installs these entry points; until then none is installed and
// GetScanner answers null.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRScanner;     // the scanner of one device
class IDRScannerMgr;  // the process-wide scanner manager

struct tagScannerServices {
    // GetScannerMgr: the manager with one reference for the caller, or null.
    IDRScannerMgr* (*getScannerMgr)() = nullptr;
    // CreateScanner: a new scanner of device with one reference for the
    // caller, or null with the failure recorded.
    IDRScanner* (*createScanner)(IDRUnknown* device) = nullptr;
    // IDRScannerMgr::AddScanner.
    void (*addScanner)(IDRScannerMgr* manager, IDRScanner* scanner) = nullptr;
    // Gives back the reference getScannerMgr handed out.
    void (*releaseScannerMgr)(IDRScannerMgr* manager) = nullptr;
};

// Installs all four entry points at once; an entry left null makes GetScanner answer null.
void SetScannerServices(const tagScannerServices& services);
tagScannerServices GetScannerServices();

}  // namespace NORV
