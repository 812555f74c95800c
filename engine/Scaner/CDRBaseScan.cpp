#include "Scaner/CDRBaseScan.h"

#include <atomic>
#include <limits>

#include "Common/CDRTaskCtrl.h"
#include "DataManager/IDRDataManager.h"
#include "Device/IDRDevice.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

namespace {

std::atomic<int> g_baseScanNum{0};

// The named interface of an object the caller got with one reference; the
// reference moves to the answer, or is given back when there is none.
template <class T>
CDRRefPtr<T> InterfaceOf(IDRUnknown* object, const char* name)
{
    CDRRefPtr<IDRUnknown> held = CDRRefPtr<IDRUnknown>::Adopt(object);
    if (!held) return nullptr;
    return CDRRefPtr<T>::Share(static_cast<T*>(held->GetInterface(name)));
}

}  // namespace

CDRBaseScan::CDRBaseScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task)
    : m_fileSystem(CDRRefPtr<IDRFileSystem>::Share(fileSystem)),
      m_dataManager(CDRRefPtr<IDRDataManager>::Share(dataManager)),
      m_task(CDRRefPtr<IDRTaskCtrl>::Share(task))
{
    g_baseScanNum.fetch_add(1, std::memory_order_relaxed);
}

CDRBaseScan::~CDRBaseScan() { g_baseScanNum.fetch_sub(1, std::memory_order_relaxed); }

int CDRBaseScan::GetCluserScanFlag(unsigned long long) { return 0; }

IDRDevice* CDRBaseScan::GetDevice()
{
    if (!m_fileSystem) return nullptr;
    return InterfaceOf<IDRDevice>(m_fileSystem->GetDevice(), kIDRDeviceInterface).Detach();
}

IDRFileHandle* CDRBaseScan::GetFileHandle()
{
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(GetDevice());
    if (!device) return nullptr;
    return InterfaceOf<IDRFileHandle>(device->GetFileHandle(), kIDRFileHandleInterface).Detach();
}

unsigned long long CDRBaseScan::GetMaxFileSize(bool wholeDevice)
{
    if (!m_fileSystem) return 0;
    if (wholeDevice) {
        CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(GetFileHandle());
        if (handle) {
            const long long sizeBytes = handle->GetSize();
            return sizeBytes > 0 ? static_cast<unsigned long long>(sizeBytes) : 0;
        }
    }
    const int bytesPerSector = m_fileSystem->GetBytesPerSector();
    if (bytesPerSector <= 0) return 0;
    const unsigned long long sectors = m_fileSystem->GetCountSector();
    const unsigned long long perSector = static_cast<unsigned long long>(bytesPerSector);
    // A sector count read from a damaged boot sector can pass 64 bits of
    // bytes; no size is then too large, rather than a wrapped small limit.
    if (sectors > std::numeric_limits<unsigned long long>::max() / perSector) {
        return std::numeric_limits<unsigned long long>::max();
    }
    return sectors * perSector;
}

CDRTaskCtrl* CDRBaseScan::GetScanTask() const { return dynamic_cast<CDRTaskCtrl*>(m_task.Get()); }

extern "C" int GetFileSystemDrvNum() { return g_baseScanNum.load(std::memory_order_relaxed); }

}  // namespace NORV
