// The scanner of one device: it holds the device and the data manager that
// receives what the scans find, and makes one scan task per Scan.
#pragma once

#include <string>

#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "DataManager/IDRDataManager.h"
#include "Scaner/IDRScanner.h"

namespace NORV {

class CDRScanner : public IDRScanner, public CDRReference {
public:
    // Holds the device and makes its data manager (left null when that fails).
    explicit CDRScanner(IDRUnknown* device);

    // "IDRReferenceInterface", "IDRUnknownInterface" and "IDRScannerInterface".
    void* GetInterface(const char* name) override;
    IDRTaskCtrl* Scan(int scanType, IDRUnknown* fileSystem) override;
    int SaveToFile(const char*) override { return 0; }
    IDRUnknown* GetDataInterface() override;
    IDRUnknown* GetDeviceInterface() override;
    long long GetScannerId() override { return -1; }
    IDRUnknown* GetScanFileSystem() override;
    int LoadFromFile(const char*) { return 0; }

    unsigned long long GetStartPosition() const { return ~0ull; }
    unsigned long long GetEndPosition() const { return ~0ull; }
    const std::string& GetDevicePath() const { return m_devicePath; }
    int GetScanType() const { return m_scanType; }

private:
    IDRTaskCtrl* MakeScanTask(IDRUnknown* fileSystem);
    // A scan files its volume as the data manager's first record: a store that
    // an earlier scan filled is replaced by a fresh one.
    void RenewDataManager();

    CDRRefPtr<IDRUnknown> m_device;
    CDRRefPtr<IDRDataManager> m_dataManager;
    CDRRefPtr<IDRUnknown> m_scanFileSystem;
    int m_scanType = 0;
    const std::string m_devicePath;
};

}  // namespace NORV
