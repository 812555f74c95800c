/*
 * Keeps the engine's list of devices and fills it by opening every whole disk a disk catalog
 * lists, all at once, then polling their open tasks until each one ends. Initialize and Refresh
 * both run EnumAllDevices into a fresh list and hand it to AdoptEnumeratedDevices, which swaps it
 * in under the recursive lock and, for Refresh, tells the monitor callback what came and went.
 * CreateDeviceByImage opens one image file and waits for it by the same kind of polling. Each list
 * holds its own reference per device, and GetDevice and GetLogicDevice hand the caller one more;
 * GetScanner reaches scanning only through the installed scanner services.
 */
#include "DeviceManager/CDRDeviceManager.h"

#include <memory>
#include <string>

#include "DataRecoveryCommon/DRErrorRecord.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "Device/CDRDevice.h"
#include "DeviceManager/DRScannerServices.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskBasedThread.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskTime.h"
#include "TarskBased/XMutex.h"
#include "diskarb/DiskCatalog.h"

namespace NORV {

namespace {

// Pause between two polls of the open tasks' states, in milliseconds.
constexpr unsigned kOpenPollPauseMs = 2;

// True when the caller's callback asks to stop; the request is recorded.
bool CancelAsked(IDRUnknown* caller, DRCancelCallback cancel)
{
    // A null callback never cancels, and a callback answering true means go on; only a false
    // answer records the cancel and stops.
    if (!cancel || cancel(caller, 0)) return false;
    RecordError(TarskBased::kErrGeneral, "User cancel task", __LINE__);
    return true;
}

// Any state other than these three counts as still running.
bool HasEnded(int state) { return state == kTaskFinished || state == kTaskFailed || state == kTaskForcedExit; }

// Device id 2, -1 for a device that is no whole disk.
long long DiskNumberOf(IDRDevice* device)
{
    // Preset to -1, which is what comes back when the read leaves the number untouched.
    long long number = -1;
    device->GetDeviceInfo()->ReadInfoByType(kDeviceInfoDiskNumber, kBasicInfoInt64, &number, sizeof(number));
    return number;
}

// What a whole disk is (device id 17); empty when its open did not say.
std::string NodeOf(IDRDevice* device)
{
    int length = 0;
    const char* text = device->GetDeviceInfo()->ReadInfoByType(kDeviceInfoNode, length);
    // The text is copied by its length, not up to a terminator; a null text or a length of zero or
    // less gives the empty string.
    return text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

// A device's open task as it runs, side by side with its device.
struct tagOpening {
    // Both references are held until the task is seen to end, then reset together.
    CDRRefPtr<IDRDevice> device;
    CDRRefPtr<IDRTaskCtrl> task;
};

}  // namespace

// A null catalog source falls back to the machine's own catalogs.
CDRDeviceManager::CDRDeviceManager(diskarb::DiskCatalogSource catalogs)
    : m_catalogs(catalogs ? std::move(catalogs) : diskarb::MachineDiskCatalogs())
{
    m_pDevicelock = init_critical();
    TARSK_CHECK(m_pDevicelock);
}

CDRDeviceManager::~CDRDeviceManager()
{
    // The monitor thread goes first, then both lists under the lock; the lock itself is deleted
    // last, once nothing can take it.
    m_monitorThread.reset();
    {
        CCriticalAutoLock lock(m_pDevicelock);
        ClearAllDevices(m_devices);
        ClearLogicDevices();
    }
    delete_critical(m_pDevicelock);
}

void* CDRDeviceManager::GetInterface(const char* name)
{
    IDRDeviceManager* manager = this;
    return FindInterface(name, static_cast<CDRReference*>(this), manager, {{kIDRDeviceManagerInterface, manager}});
}

int CDRDeviceManager::Initialize(IDRUnknown* caller, DRCancelCallback cancel)
{
    return TarskBased::Guarded(TARSK_HERE, -1, [&] {
        {
            CCriticalAutoLock lock(m_pDevicelock);
            // The list is emptied before the first cancel check, so a cancel at any later step
            // leaves it empty.
            ClearAllDevices(m_devices);
        }
        if (CancelAsked(caller, cancel)) return -1;
        {
            CCriticalAutoLock lock(m_pDevicelock);
            // Made only once; its constructor runs the thread and joins it before returning.
            if (!m_monitorThread) m_monitorThread = std::make_unique<CUSBMonitorThread>(this);
        }
        if (CancelAsked(caller, cancel)) return -1;
        DeviceList found;
        // EnumAllDevices takes the same lock again, which the recursive lock allows.
        EnumAllDevices(found, caller, cancel);
        if (CancelAsked(caller, cancel)) return -1;
        // The callback learns of these devices when it is installed.
        AdoptEnumeratedDevices(found, false);
        return 0;
    });
}

int CDRDeviceManager::InstallDeviceMonitorCallbck(IDRDeviceMonitorCallback* callback)
{
    return TarskBased::Guarded(TARSK_HERE, -1, [&] {
        CCriticalAutoLock lock(m_pDevicelock);
        // Kept without a reference; null clears it and tells nothing.
        m_pCallback = callback;
        if (!callback) return 0;
        // Empty entries are skipped, so the callback hears only of real devices.
        for (const CDRRefPtr<IDRDevice>& device : m_devices) {
            if (device) callback->AddDevice(device.Get());
        }
        return 0;
    });
}

int CDRDeviceManager::CreateDeviceByImage(const char* path, IDRDevice*& device)
{
    return TarskBased::Guarded(TARSK_HERE, -1, [&] {
        // Adopt takes over the creation reference; a null path gives null and -1 here.
        CDRRefPtr<IDRDevice> made = CDRRefPtr<IDRDevice>::Adopt(CreateDevice(path, kOpenImageFile));
        if (!made) return -1;
        CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(OpenDevice(made.Get(), nullptr, nullptr));
        if (!task) return -1;
        int state = task->GetState();
        // Polls every 2 ms with no timeout and no cancel: the call returns only when the open
        // ends.
        while (!HasEnded(state)) {
            TarskBased_Sleep(kOpenPollPauseMs);
            state = task->GetState();
        }
        if (state != kTaskFinished) {
            // The reason was recorded on the task's thread: hand it to the caller.
            task->Wait(kTarskInfinite);
            // Only a task that is a CTarskBasedThread carries a reason to copy; any other task
            // still fails with -1.
            if (auto* thread = dynamic_cast<TarskBased::CTarskBasedThread*>(task.Get())) {
                GetTarskException()->Copy(thread->GetThreadException());
            }
            return -1;
        }
        {
            CCriticalAutoLock lock(m_pDevicelock);
            AddDevice(made.Get());
        }
        // Detach hands the creation reference to the caller; the list keeps the one AddDevice
        // took.
        device = made.Detach();
        return 0;
    });
}

IDRScanner* CDRDeviceManager::GetScanner(IDRDevice* device)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRScanner*>(nullptr), [&]() -> IDRScanner* {
        if (!device) return nullptr;
        const tagScannerServices services = GetScannerServices();
        // All four entry points are needed; the throw inside Guarded ends in a null answer.
        if (!services.getScannerMgr || !services.createScanner || !services.addScanner || !services.releaseScannerMgr) {
            TARSK_THROW(TarskBased::kErrGeneral, "no scanner can be made: scanning is not installed");
        }
        IDRScannerMgr* manager = services.getScannerMgr();
        if (!manager) return nullptr;
        // Releases the manager's reference on every exit, whether or not a scanner was made.
        struct ManagerReference {
            const tagScannerServices& services;
            IDRScannerMgr* manager;
            ~ManagerReference() { services.releaseScannerMgr(manager); }
        } held{services, manager};
        IDRScanner* scanner = services.createScanner(device);
        if (scanner) services.addScanner(manager, scanner);
        return scanner;
    });
}

int CDRDeviceManager::Refresh(IDRUnknown* caller, DRCancelCallback cancel)
{
    return TarskBased::Guarded(TARSK_HERE, -1, [&] {
        DeviceList found;
        // Unlike Initialize, the old list is not emptied first, so a cancel after enumerating
        // leaves it untouched.
        EnumAllDevices(found, caller, cancel);
        if (CancelAsked(caller, cancel)) return -1;
        AdoptEnumeratedDevices(found, true);
        return 0;
    });
}

IDRDevice* CDRDeviceManager::GetLogicDevice(int index)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRDevice*>(nullptr), [&]() -> IDRDevice* {
        if (index < 0 || index >= kLogicDeviceSlots) return nullptr;
        CCriticalAutoLock lock(m_pDevicelock);
        // Copying the slot into a CDRRefPtr adds the reference that Detach hands over; an empty
        // slot gives null.
        return CDRRefPtr<IDRDevice>(m_logicDevices[static_cast<size_t>(index)]).Detach();
    });
}

int CDRDeviceManager::GetDeviceCount()
{
    CCriticalAutoLock lock(m_pDevicelock);
    return static_cast<int>(m_devices.size());
}

IDRDevice* CDRDeviceManager::GetDevice(int index)
{
    CCriticalAutoLock lock(m_pDevicelock);
    if (index < 0 || static_cast<size_t>(index) >= m_devices.size()) return nullptr;
    return CDRRefPtr<IDRDevice>(m_devices[static_cast<size_t>(index)]).Detach();
}

void CDRDeviceManager::EnumAllDevices(DeviceList& list, IDRUnknown* caller, DRCancelCallback cancel)
{
    // Held for the whole pass, so other calls on the lists wait until the slowest open ends.
    CCriticalAutoLock lock(m_pDevicelock);
    const std::shared_ptr<const diskarb::IDiskCatalog> catalog = m_catalogs();
    const std::vector<std::string> disks = catalog->ListWholeDisks();
    std::vector<tagOpening> opening;
    opening.reserve(disks.size());
    for (const std::string& disk : disks) {
        // A cancel stops creating devices; the opens already started are still handled below.
        if (CancelAsked(caller, cancel)) break;
        const std::string name = "/dev/" + disk;
        CDRRefPtr<IDRDevice> device =
            CDRRefPtr<IDRDevice>::Adopt(new CDRDevice(name.c_str(), kOpenWholeDisk, m_catalogs, catalog));
        CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(OpenDevice(device.Get(), caller, cancel));
        // A device whose task did not start is dropped here, its one reference released with the
        // local pointer.
        if (task) opening.push_back({std::move(device), std::move(task)});
    }

    size_t running = opening.size();
    while (running > 0) {
        if (CancelAsked(caller, cancel)) break;
        for (tagOpening& open : opening) {
            if (!open.task) continue;
            const int state = open.task->GetState();
            if (!HasEnded(state)) continue;
            // A device whose open failed or was forced to exit is dropped without an entry.
            if (state == kTaskFinished) {
                LetDescriptorGo(open.device.Get());
                AddDeviceEx(open.device.Get(), list);
            }
            // The manager's references go; a listed device keeps the list's own.
            open.device.Reset();
            open.task.Reset();
            --running;
        }
        if (running > 0) TarskBased_Sleep(kOpenPollPauseMs);
    }

    // After a cancel: the opens still running are asked to stop; releasing a
    // task waits for its body to return.
    for (tagOpening& open : opening) {
        // Only a cancel leaves entries with a task here.
        if (open.task) open.task->StopTask();
    }
    opening.clear();
}

void CDRDeviceManager::AdoptEnumeratedDevices(const DeviceList& found, bool tellCallback)
{
    CCriticalAutoLock lock(m_pDevicelock);
    // The new listing takes the old one's place, measured again: a disk gone
    // since leaves the list, and devices a scan still holds stay its own.
    DeviceList listed;
    // After the swap, m_devices starts empty and listed holds the old entries; old devices not
    // taken back are released when listed goes out of scope.
    listed.swap(m_devices);
    for (const CDRRefPtr<IDRDevice>& device : found) {
        // Checking against the list being built keeps a disk found twice to one entry.
        if (!device || IsIn(device.Get(), m_devices)) continue;
        AddDevice(device.Get());
        // A disk already listed gets the newly measured device object in place of the old one, and
        // the callback is not told of the swap.
        if (tellCallback && m_pCallback && !IsIn(device.Get(), listed)) m_pCallback->AddDevice(device.Get());
    }
    if (!tellCallback || !m_pCallback) return;
    for (const CDRRefPtr<IDRDevice>& device : listed)
        if (device && !IsIn(device.Get(), m_devices)) m_pCallback->DelDevice(device.Get());
}

bool CDRDeviceManager::IsIn(IDRDevice* device, const DeviceList& list)
{
    // Disks without identifiers all look alike to IsSameDevice: what the disk
    // is (or, when its open did not say, its number) keeps two of them apart.
    // Numbers shift as devices come and go; a disk's node does not.
    const std::string node = NodeOf(device);
    const long long diskNumber = DiskNumberOf(device);
    for (const CDRRefPtr<IDRDevice>& listed : list) {
        if (!listed) continue;
        // With a node, only nodes are compared; without one, disk numbers are: two unidentified
        // disks numbered 2 and 3 differ, while two with equal numbers still have to pass
        // IsSameDevice.
        const bool sameDisk = node.empty() ? DiskNumberOf(listed.Get()) == diskNumber : NodeOf(listed.Get()) == node;
        if (sameDisk && listed->IsSameDevice(device)) return true;
    }
    return false;
}

void CDRDeviceManager::LetDescriptorGo(IDRDevice* device)
{
    // A listed disk is measured, not read: a scan, its results or a search
    // holds its descriptor again while it reads (IDRFileHandle::Hold).
    const CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle());
    // Adopt releases the reference GetFileHandle handed out once the descriptor is closed.
    if (handle) handle->Close();
}

int CDRDeviceManager::AddDevice(IDRDevice* device) { return AddDeviceEx(device, m_devices); }

int CDRDeviceManager::AddDeviceEx(IDRDevice* device, DeviceList& list)
{
    if (!device) return -1;
    // The first empty entry is reused, so other entries keep their indices: adding D to {A, null,
    // C} gives index 1.
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) {
            list[i] = CDRRefPtr<IDRDevice>::Share(device);
            return static_cast<int>(i);
        }
    }
    list.push_back(CDRRefPtr<IDRDevice>::Share(device));
    return static_cast<int>(list.size() - 1);
}

// Clearing releases each entry's reference.
void CDRDeviceManager::ClearAllDevices(DeviceList& list) { list.clear(); }

void CDRDeviceManager::ClearLogicDevices()
{
    for (CDRRefPtr<IDRDevice>& slot : m_logicDevices) slot.Reset();
}

IDRDeviceManager* CreateDeviceManager()
{
    // Made with the default catalog source, so the machine's own catalogs list the disks.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRDeviceManager*>(nullptr),
                               [&]() -> IDRDeviceManager* { return new CDRDeviceManager; });
}

}  // namespace NORV
