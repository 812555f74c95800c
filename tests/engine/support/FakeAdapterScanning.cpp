/*
 * Replaces the scanner and adapter scanner service tables with free functions that reach the one
 * live CFakeAdapterScanning through g_scanning. The constructor saves the installed tables and
 * installs the fakes. The destructor releases held scans and held starts, then puts the saved
 * tables back. Each scanner is a heap tagFakeScanner cast to IDRScanner and freed when its
 * reference count falls to zero. Scan starts and scan tasks block on the owner's mutex and
 * condition variable until the test lets them go.
 */
#include "FakeAdapterScanning.h"

#include "Common/CDRTaskCtrl.h"
#include "TarskBased/TarskTime.h"

using namespace NORV;

namespace {

// Set only while a CFakeAdapterScanning lives; CreateScanner checks it, while the other services
// use it unchecked.
CFakeAdapterScanning* g_scanning = nullptr;
// Only its address is used, as the manager handle that GetManager returns.
int g_scannerManager;

struct tagFakeScanner {
    // Starts at the one reference that CreateScanner hands out.
    std::atomic<int> references{1};
    CDRRefPtr<IDRDevice> device;
    CDRRefPtr<IDRDataManager> data;
    CDRRefPtr<IDRFileSystem> fileSystem;
};

tagFakeScanner* Fake(IDRScanner* scanner) { return reinterpret_cast<tagFakeScanner*>(scanner); }

class CFakeScanTask final : public CDRTaskCtrl {
public:
    explicit CFakeScanTask(CFakeAdapterScanning* owner) : m_owner(owner)
    {
        ResumeTask();
        TarskBased_Sleep(1);
    }
    bool StartTask() override
    {
        ++m_owner->scanTasksStarted;
        return CDRTaskCtrl::StartTask();
    }
    int Execute() override
    {
        // With sayFinishedFirst the state reads finished before the wait, so the task says it
        // finished while it still blocks.
        if (m_owner->sayFinishedFirst) SetState(kTaskFinished);
        // ScansMayEnd returns true whenever it returns, so Execute gives 0 once any hold is
        // lifted.
        return m_owner->ScansMayEnd() ? 0 : -1;
    }

private:
    CFakeAdapterScanning* m_owner;
};

IDRScannerMgr* GetManager() { return reinterpret_cast<IDRScannerMgr*>(&g_scannerManager); }

IDRScanner* CreateScanner(IDRUnknown* device)
{
    // No scanner is made while no fake lives or while giveScanner is off.
    if (!g_scanning || !g_scanning->giveScanner) return nullptr;
    auto* scanner = new tagFakeScanner();
    scanner->device = CDRRefPtr<IDRDevice>::Share(dynamic_cast<IDRDevice*>(device));
    // A prepared nextData is shared by every scanner made while it is set; otherwise each scanner
    // gets a new data manager over its device.
    scanner->data =
        g_scanning->nextData ? g_scanning->nextData : CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device));
    ++g_scanning->liveScanners;
    return reinterpret_cast<IDRScanner*>(scanner);
}

void AddScanner(IDRScannerMgr*, IDRScanner*) {}
void ReleaseManager(IDRScannerMgr*) {}

IDRTaskCtrl* Scan(IDRScanner* scanner, int mode, IDRFileSystem* fileSystem)
{
    // Blocks here while holdStart is on until LetStartsGo is called.
    g_scanning->StartMayGoOn();
    struct tagReturned {
        // The count rises at scope exit, so the return without a task is counted too.
        ~tagReturned() { ++g_scanning->scanCallsReturned; }
    } const returned;
    g_scanning->scanMode = mode;
    ++g_scanning->scansStarted;
    Fake(scanner)->fileSystem = CDRRefPtr<IDRFileSystem>::Share(fileSystem);
    if (fileSystem) {
        g_scanning->scannedFileSystemType = fileSystem->GetFileSystemType();
        g_scanning->scannedStartSector = fileSystem->GetStartSector();
    }
    if (!g_scanning->giveScanTask) return nullptr;
    return new CFakeScanTask(g_scanning);
}

IDRDataManager* GetData(IDRScanner* scanner) { return CDRRefPtr<IDRDataManager>(Fake(scanner)->data).Detach(); }

IDRDevice* GetDevice(IDRScanner* scanner) { return CDRRefPtr<IDRDevice>(Fake(scanner)->device).Detach(); }

IDRFileSystem* GetFileSystem(IDRScanner* scanner)
{
    return CDRRefPtr<IDRFileSystem>(Fake(scanner)->fileSystem).Detach();
}

void AddRef(IDRScanner* scanner) { ++Fake(scanner)->references; }

void Release(IDRScanner* scanner)
{
    // Only the last Release deletes the record and lowers liveScanners, so a test can check that
    // every reference came back.
    if (--Fake(scanner)->references > 0) return;
    delete Fake(scanner);
    --g_scanning->liveScanners;
}

}  // namespace

CFakeAdapterScanning::CFakeAdapterScanning()
    : m_savedScannerServices(GetScannerServices()), m_savedAdapterServices(GetAdapterScannerServices())
{
    g_scanning = this;
    SetScannerServices({&GetManager, &CreateScanner, &AddScanner, &ReleaseManager});
    tagAdapterScannerServices services;
    services.scan = &Scan;
    services.getDataInterface = &GetData;
    services.getDeviceInterface = &GetDevice;
    services.getScanFileSystem = &GetFileSystem;
    services.addRef = &AddRef;
    services.release = &Release;
    SetAdapterScannerServices(services);
}

CFakeAdapterScanning::~CFakeAdapterScanning()
{
    // Held scans and starts are released before the services are restored, so no thread is left
    // waiting on this object.
    FinishScans();
    LetStartsGo();
    SetScannerServices(m_savedScannerServices);
    SetAdapterScannerServices(m_savedAdapterServices);
    g_scanning = nullptr;
}

void CFakeAdapterScanning::FinishScans()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_finishScans = true;
    m_finished.notify_all();
}

void CFakeAdapterScanning::LetStartsGo()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_letStartsGo = true;
    m_finished.notify_all();
}

void CFakeAdapterScanning::StartMayGoOn()
{
    std::unique_lock<std::mutex> hold(m_lock);
    // Goes on at once when holdStart is off; otherwise it waits for LetStartsGo.
    m_finished.wait(hold, [&] { return !holdStart || m_letStartsGo; });
}

bool CFakeAdapterScanning::ScansMayEnd()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_finished.wait(hold, [&] { return !holdScan || m_finishScans; });
    return true;
}
