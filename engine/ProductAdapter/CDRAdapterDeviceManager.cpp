#include "ProductAdapter/CDRAdapterDeviceManager.h"

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskTime.h"

namespace NORV {

namespace {

constexpr unsigned int kListingPollMs = 10;

}  // namespace

CDRAdapterDeviceManager::CDRAdapterDeviceManager(IDRDeviceManager* manager)
    : m_manager(CDRRefPtr<IDRDeviceManager>::Adopt(manager))
{
    if (!m_manager) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
    ResumeTask();
    TarskBased_Sleep(1);
}

CDRAdapterDeviceManager::~CDRAdapterDeviceManager()
{
    CDRAdapterDeviceManager::BeforeDestroy();
    ClearDevices();
}

void CDRAdapterDeviceManager::BeforeDestroy()
{
    End();
    CDRTaskCtrl::BeforeDestroy();
}

void CDRAdapterDeviceManager::End()
{
    // The ready flag cancels a listing still running, the forced exit ends the loop.
    m_ready = true;
    ForceExitTask();
}

void CDRAdapterDeviceManager::AddDevice(IDRDevice* device)
{
    if (!device) return;
    std::lock_guard<std::mutex> hold(m_devicesLock);
    m_devices.push_back(CDRRefPtr<IDRDevice>::Share(device));
}

void CDRAdapterDeviceManager::DelDevice(IDRDevice* device)
{
    if (!device) return;
    CDRRefPtr<IDRDevice> removed;
    std::lock_guard<std::mutex> hold(m_devicesLock);
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
        if (it->Get() != device) continue;
        removed = std::move(*it);
        m_devices.erase(it);
        return;
    }
}

bool CDRAdapterDeviceManager::StartTask()
{
    {
        // A refresh under way may have passed a disk plugged in since it
        // began: the request asks for one more. The first listing answers
        // requests made while it runs.
        std::lock_guard<std::mutex> hold(m_wakeLock);
        if (m_ready.load() || m_refresh.load()) {
            m_refresh = true;
            m_requested = true;
            m_ready = false;
            m_wake.notify_all();
        }
    }
    return CDRTaskCtrl::StartTask();
}

bool CDRAdapterDeviceManager::StopTask()
{
    m_ready = true;
    return CDRTaskCtrl::StopTask();
}

bool CDRAdapterDeviceManager::ForceExitTask()
{
    CDRTaskCtrl::ForceExitTask();
    Wake();
    return true;
}

void* CDRAdapterDeviceManager::GetInterface(const char*) { return nullptr; }

int CDRAdapterDeviceManager::WriteParameter(const char*, const void*, int) { return 1; }

void* CDRAdapterDeviceManager::ReadParameter(const char*, int*) { return nullptr; }

void* CDRAdapterDeviceManager::GetDataPtr(const char*) { return nullptr; }

bool CDRAdapterDeviceManager::ListingVisible()
{
    if (m_refresh.load()) return false;
    return m_ready.load() || Wait(0);
}

bool CDRAdapterDeviceManager::WaitForListing(unsigned int timeoutMs)
{
    const uint64_t start = TarskBased_GetTicks();
    while (!ListingVisible()) {
        if (TarskBased_GetTicks() - start >= timeoutMs) return false;
        TarskBased_Sleep(kListingPollMs);
    }
    return true;
}

int CDRAdapterDeviceManager::GetDeviceNum()
{
    // Checked under the lock a refresh clears the list under.
    std::lock_guard<std::mutex> hold(m_devicesLock);
    if (!ListingVisible()) return 0;
    return static_cast<int>(m_devices.size());
}

IDRDevice* CDRAdapterDeviceManager::GetDevice(int index)
{
    std::lock_guard<std::mutex> hold(m_devicesLock);
    if (!ListingVisible()) return nullptr;
    if (index < 0 || static_cast<size_t>(index) >= m_devices.size()) return nullptr;
    return CDRRefPtr<IDRDevice>(m_devices[static_cast<size_t>(index)]).Detach();
}

int CDRAdapterDeviceManager::ClearDevices()
{
    std::vector<CDRRefPtr<IDRDevice>> released;
    {
        std::lock_guard<std::mutex> hold(m_devicesLock);
        released.swap(m_devices);
    }
    return 0;
}

bool CDRAdapterDeviceManager::DeviceInitializeCallback(IDRUnknown* context, int)
{
    auto* task = dynamic_cast<CDRAdapterDeviceManager*>(context);
    return task && !task->m_ready.load();
}

int CDRAdapterDeviceManager::Execute()
{
    // A cancelled or failed listing leaves the list empty and the task failed.
    return TarskBased::Guarded(TARSK_HERE, -1, [&] {
        Enumerate();
        while (WaitForRequest()) CarryOutRefresh();
        m_ready = true;
        return 0;
    });
}

void CDRAdapterDeviceManager::Enumerate()
{
    IDRTaskCtrl* context = this;
    const int result = m_manager->Initialize(context, &DeviceInitializeCallback);
    if (m_ready.load()) TARSK_THROW(TarskBased::kErrGeneral, "User cancel task");
    if (result != 0) TARSK_THROW(TarskBased::kErrGeneral, "DeviceManager initialize failed");
    m_manager->InstallDeviceMonitorCallbck(this);
    m_ready = true;
}

void CDRAdapterDeviceManager::CarryOutRefresh()
{
    // The manager tells only of disks it did not list before: the list is
    // rebuilt from its whole list, so that a refresh keeps the known disks.
    ClearDevices();
    m_manager->InstallDeviceMonitorCallbck(nullptr);
    m_manager->Refresh(nullptr, nullptr);
    m_manager->InstallDeviceMonitorCallbck(this);
    // The list shows once ready: the refresh flag clears first, and not
    // while a request that came meanwhile waits for the next refresh.
    std::lock_guard<std::mutex> hold(m_wakeLock);
    if (m_requested) return;
    m_refresh = false;
    m_ready = true;
}

bool CDRAdapterDeviceManager::TaskEnded()
{
    const int state = GetState();
    return state == kTaskForcedExit || state == kTaskFailed || state == kTaskFinished;
}

bool CDRAdapterDeviceManager::WaitForRequest()
{
    std::unique_lock<std::mutex> hold(m_wakeLock);
    m_wake.wait(hold, [&] { return m_requested || TaskEnded(); });
    m_requested = false;
    return !TaskEnded();
}

void CDRAdapterDeviceManager::Wake()
{
    std::lock_guard<std::mutex> hold(m_wakeLock);
    m_wake.notify_all();
}

}  // namespace NORV
