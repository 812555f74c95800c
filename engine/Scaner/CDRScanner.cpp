/*
 * Serves one device's scans. It holds a reference to the device and to a data manager made at
 * construction. Scan records the scan type and the scanned file system, replaces a data manager
 * that earlier results filled, and returns a new CDRScanThread with one reference for the caller.
 * Each getter hands out its member with a reference added through Detach.
 */
#include "Scaner/CDRScanner.h"

#include "FileSystem/IDRFileSystem.h"
#include "Scaner/CDRScanThread.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

CDRScanner::CDRScanner(IDRUnknown* device)
    : m_device(CDRRefPtr<IDRUnknown>::Share(device)),
      m_dataManager(CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device)))
{
}

void* CDRScanner::GetInterface(const char* name)
{
    IDRScanner* self = this;
    return FindInterface(name, this, self, {{kIDRScannerInterface, self}});
}

IDRTaskCtrl* CDRScanner::Scan(int scanType, IDRUnknown* fileSystem)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRTaskCtrl*>(nullptr), [&]() -> IDRTaskCtrl* {
        // The type is recorded even when the call then fails for a null file system.
        m_scanType = scanType;
        if (!fileSystem) return nullptr;
        // The held reference is replaced only when a different object is given.
        if (m_scanFileSystem.Get() != fileSystem) m_scanFileSystem = CDRRefPtr<IDRUnknown>::Share(fileSystem);
        RenewDataManager();
        return MakeScanTask(fileSystem);
    });
}

void CDRScanner::RenewDataManager()
{
    // An empty store is reused. A null store, or one with items, is replaced; the replacement is
    // null again if creation fails.
    if (m_dataManager && m_dataManager->GetItemCount() == 0) return;
    m_dataManager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(m_device.Get()));
}

IDRTaskCtrl* CDRScanner::MakeScanTask(IDRUnknown* fileSystem)
{
    // The interface lookup may give null; the task then fails at once in Execute.
    IDRFileSystem* scanned = static_cast<IDRFileSystem*>(fileSystem->GetInterface(kIDRFileSystemInterface));
    CDRRefPtr<CDRScanThread> task =
        CDRRefPtr<CDRScanThread>::Adopt(new CDRScanThread(this, scanned, m_dataManager.Get()));
    IDRTaskCtrl* control = task.Get();
    // Share adds the caller's reference before the local pointer drops its own at scope end, so
    // the task outlives this call.
    return CDRRefPtr<IDRTaskCtrl>::Share(control).Detach();
}

IDRUnknown* CDRScanner::GetDataInterface() { return CDRRefPtr<IDRUnknown>(m_dataManager).Detach(); }

IDRUnknown* CDRScanner::GetDeviceInterface() { return CDRRefPtr<IDRUnknown>(m_device).Detach(); }

IDRUnknown* CDRScanner::GetScanFileSystem() { return CDRRefPtr<IDRUnknown>(m_scanFileSystem).Detach(); }

IDRScanner* CreateScanner(IDRUnknown* device)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRScanner*>(nullptr),
                               [&]() -> IDRScanner* { return new CDRScanner(device); });
}

}  // namespace NORV
