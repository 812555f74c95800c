// The product adapter's device task: owns the device manager, has it list
// the machine's disks and slices, keeps the adapter's own list of devices
// (also told of devices found later through the monitor callback) and lists
// again on request. Between requests its thread sleeps on an event that a
// refresh request and a forced exit signal.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Common/CDRTaskCtrl.h"
#include "DeviceManager/IDRDeviceManager.h"

namespace NORV {

class CDRAdapterDeviceManager final : public IDRDeviceMonitorCallback, public CDRTaskCtrl {
public:
    // Takes the manager's one reference; a null manager raises 10021003
    // "Bad pointer". The first listing starts at once.
    explicit CDRAdapterDeviceManager(IDRDeviceManager* manager);
    ~CDRAdapterDeviceManager() override;

    void AddDevice(IDRDevice* device) override;
    void DelDevice(IDRDevice* device) override;

    // After the first listing, asks for a refresh that begins after the
    // call; then marks the task running.
    bool StartTask() override;
    // Cancels a listing still running; then asks the task to stop.
    bool StopTask() override;
    bool ForceExitTask() override;
    // Cancels a listing still running and forces the task to end.
    void End();
    // Null for every name.
    void* GetInterface(const char* name) override;
    int WriteParameter(const char* name, const void* data, int size) override;
    void* ReadParameter(const char* name, int* size) override;
    void* GetDataPtr(const char* name) override;

    // False while a listing or a refresh is under way, when the list offers no device.
    bool ListingVisible();
    // Waits up to timeoutMs for a listing under way to end; false when it is still under way.
    bool WaitForListing(unsigned int timeoutMs);
    // 0 and null while a listing or a refresh is under way.
    int GetDeviceNum();
    // One reference for the caller, or null.
    IDRDevice* GetDevice(int index);
    int ClearDevices();
    IDRDeviceManager* GetDeviceManager() { return m_manager.Get(); }
    bool IsReady() const { return m_ready.load(); }

    // The cancel callback of the listing: true (go on) while the ready flag is clear.
    static bool DeviceInitializeCallback(IDRUnknown* context, int count);

    int Execute() override;

protected:
    // The loop ends only on a forced exit: force it before the base waits.
    void BeforeDestroy() override;

private:
    void Enumerate();
    void CarryOutRefresh();
    // Sleeps until a refresh request or the end of the task.
    bool WaitForRequest();
    bool TaskEnded();
    void Wake();

    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_refresh{false};
    CDRRefPtr<IDRDeviceManager> m_manager;
    std::mutex m_devicesLock;
    std::vector<CDRRefPtr<IDRDevice>> m_devices;
    std::mutex m_wakeLock;
    // A refresh asked for and not yet begun; guarded by m_wakeLock.
    bool m_requested = false;
    std::condition_variable m_wake;
};

}  // namespace NORV
