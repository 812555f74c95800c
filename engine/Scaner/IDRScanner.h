// The scanner of one device: every scan of the device starts here, as a task
// that the caller starts and polls.
#pragma once

#include "DataRecoveryCommon/IDRTaskCtrl.h"
#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

// Bits of a scan type.
enum eScanType : int {
    kScanTypeFastScan = 1,  // walk the file systems' metadata, raw ranges between them
    kScanTypeCarve = 2,     // carve the whole range
    kScanTypeFull = kScanTypeFastScan | kScanTypeCarve,
};

class IDRScanner : public IDRUnknown {
public:
    // A new scan task over the file system, held (the caller starts it), with
    // one reference for the caller; null for a null file system.
    virtual IDRTaskCtrl* Scan(int scanType, IDRUnknown* fileSystem) = 0;
    // Keeps and reads nothing; 0.
    virtual int SaveToFile(const char* path) = 0;
    // The data manager of the last scan (or the first one before any scan), the
    // device and the last scan's file system, each with one reference; null
    // when there is none.
    virtual IDRUnknown* GetDataInterface() = 0;
    virtual IDRUnknown* GetDeviceInterface() = 0;
    virtual long long GetScannerId() = 0;
    virtual IDRUnknown* GetScanFileSystem() = 0;

protected:
    ~IDRScanner() override = default;
};

// A new scanner of the device (null accepted), one reference for the caller;
// null with the failure recorded.
extern "C" IDRScanner* CreateScanner(IDRUnknown* device);

}  // namespace NORV
