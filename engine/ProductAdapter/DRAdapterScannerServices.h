// How the product adapter reaches the scanner of the device being scanned.
// InstallEngine installs the engine's scanner here; tests install fakes.
// Without them no scanner exists, a scan start is refused and every question
// about the current scan answers none.
#pragma once

#include "DataRecoveryCommon/IDRTaskCtrl.h"

namespace NORV {

class IDRScanner;
class IDRDataManager;
class IDRDevice;
class IDRFileSystem;

struct tagAdapterScannerServices {
    // IDRScanner::Scan(mode, fileSystem): the scan task with one reference for
    // the caller, or null.
    IDRTaskCtrl* (*scan)(IDRScanner* scanner, int mode, IDRFileSystem* fileSystem) = nullptr;
    // GetDataInterface, GetDeviceInterface, GetScanFileSystem: one reference
    // for the caller, or null.
    IDRDataManager* (*getDataInterface)(IDRScanner* scanner) = nullptr;
    IDRDevice* (*getDeviceInterface)(IDRScanner* scanner) = nullptr;
    IDRFileSystem* (*getScanFileSystem)(IDRScanner* scanner) = nullptr;
    // Reference counting of the scanner.
    void (*addRef)(IDRScanner* scanner) = nullptr;
    void (*release)(IDRScanner* scanner) = nullptr;
};

// Installs all entry points at once.
void SetAdapterScannerServices(const tagAdapterScannerServices& services);
tagAdapterScannerServices GetAdapterScannerServices();

}  // namespace NORV
