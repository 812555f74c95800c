// The process-wide scanner manager: an interface for keeping scanners whose
// operations keep nothing; the device manager hands it every scanner it makes.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"
#include "Scaner/IDRScanner.h"

namespace NORV {

class IDRScannerMgr : public IDRUnknown {
public:
    virtual void AddScanner(IDRScanner* scanner) = 0;
    virtual void RemoveScanner(IDRScanner* scanner) = 0;
    // These find nothing: null and 0.
    virtual IDRScanner* GetScannerFromID(long long id) = 0;
    virtual int LoadFromFile(const char* path) = 0;
    virtual int GetScannerCount() = 0;
    virtual IDRScanner* GetScannerFromIndex(int index) = 0;

protected:
    ~IDRScannerMgr() override = default;
};

// The manager, made on first use, with one reference for the caller; null
// with the failure recorded.
extern "C" IDRScannerMgr* GetScannerMgr();

}  // namespace NORV
