// The scanning subsystem faked for the product adapter: while an object of
// this class lives, the device manager makes a fake scanner for any device
// and the adapter reaches it through its scanner services; the services
// installed before come back when it goes. Each scanner hands
// out the data manager, device and scan task the test prepared; the scan
// task ends at once or when the test lets it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "Device/IDRDevice.h"
#include "DeviceManager/DRScannerServices.h"
#include "FileSystem/IDRFileSystem.h"
#include "ProductAdapter/DRAdapterScannerServices.h"

class CFakeAdapterScanning {
public:
    CFakeAdapterScanning();
    ~CFakeAdapterScanning();
    CFakeAdapterScanning(const CFakeAdapterScanning&) = delete;
    CFakeAdapterScanning& operator=(const CFakeAdapterScanning&) = delete;

    // What the next scanner hands out; a scanner without a data manager
    // makes one over its device.
    NORV::CDRRefPtr<NORV::IDRDataManager> nextData;
    bool giveScanner = true;
    bool giveScanTask = true;
    // The scan task ends only once Finish() is called.
    bool holdScan = false;
    // With holdScan: the task says it finished first, as a scan's thread
    // says so before it closes its last step.
    bool sayFinishedFirst = false;

    // The scan's start waits in the scanner's scan call until LetStartsGo().
    bool holdStart = false;

    void FinishScans();
    void LetStartsGo();

    // What the adapter asked for.
    std::atomic<int> scanMode{-1};
    std::atomic<int> scansStarted{0};
    // Scan calls that returned, and scan tasks a start handed on (StartTask).
    std::atomic<int> scanCallsReturned{0};
    std::atomic<int> scanTasksStarted{0};
    std::atomic<int> scannedFileSystemType{-1};
    std::atomic<unsigned long long> scannedStartSector{0};
    // Scanners alive: every reference the adapter took was given back at 0.
    std::atomic<int> liveScanners{0};

    bool ScansMayEnd();
    void StartMayGoOn();

private:
    NORV::tagScannerServices m_savedScannerServices;
    NORV::tagAdapterScannerServices m_savedAdapterServices;
    std::mutex m_lock;
    std::condition_variable m_finished;
    bool m_finishScans = false;
    bool m_letStartsGo = false;
};
