// The scanner manager: it keeps no scanner; the caller keeps its own reference.
#pragma once

#include "Common/CDRReference.h"
#include "Scaner/IDRScannerMgr.h"

namespace NORV {

class CDRScannerMgr : public IDRScannerMgr, public CDRReference {
public:
    // The process-wide manager, made once; borrowed (it lives until the process ends).
    static CDRScannerMgr& CreateInstance();

    // "IDRReferenceInterface", "IDRUnknownInterface" and "IDRScannerMgrInterface".
    void* GetInterface(const char* name) override;
    void AddScanner(IDRScanner*) override {}
    void RemoveScanner(IDRScanner*) override {}
    IDRScanner* GetScannerFromID(long long) override { return nullptr; }
    int LoadFromFile(const char*) override { return 0; }
    int GetScannerCount() override { return 0; }
    IDRScanner* GetScannerFromIndex(int) override { return nullptr; }
};

}  // namespace NORV
