// The device manager. Every list change happens under its recursive lock,
// which is held through a whole search for disks (including the wait for the
// open tasks) and while the monitor callback runs.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "DeviceManager/CUSBMonitorThread.h"
#include "DeviceManager/IDRDeviceManager.h"
#include "diskarb/IDiskCatalog.h"

namespace NORV {

class CDRDeviceManager : public IDRDeviceManager, public CDRReference {
public:
    // Disks are those the catalogs the source gives list; without a source,
    // the machine's own.
    explicit CDRDeviceManager(diskarb::DiskCatalogSource catalogs = {});
    ~CDRDeviceManager() override;

    // "IDRReferenceInterface", "IDRUnknownInterface" and "IDRDeviceManagerInterface".
    void* GetInterface(const char* name) override;

    int Initialize(IDRUnknown* caller, DRCancelCallback cancel) override;
    int InstallDeviceMonitorCallbck(IDRDeviceMonitorCallback* callback) override;
    int CreateDeviceByImage(const char* path, IDRDevice*& device) override;
    IDRScanner* GetScanner(IDRDevice* device) override;
    int Refresh(IDRUnknown* caller, DRCancelCallback cancel) override;
    IDRDevice* GetLogicDevice(int index) override;

    // Entries of the device list, empty ones included.
    int GetDeviceCount();
    // The listed device at index with one reference for the caller, or null.
    IDRDevice* GetDevice(int index);

private:
    using DeviceList = std::vector<CDRRefPtr<IDRDevice>>;
    static constexpr int kLogicDeviceSlots = 1024;

    // Opens every disk a fresh catalog lists ("/dev/disk0", "/dev/disk1", ...)
    // at once, each through that same snapshot, and appends each device whose
    // open finished to list, in the order the ends were seen, its descriptor
    // let go once it was measured.
    void EnumAllDevices(DeviceList& list, IDRUnknown* caller, DRCancelCallback cancel);
    // Makes the enumerated devices the device list (each disk once); when
    // asked, tells the monitor callback of disks new to it and of disks gone.
    void AdoptEnumeratedDevices(const DeviceList& found, bool tellCallback);
    static bool IsIn(IDRDevice* device, const DeviceList& list);
    static void LetDescriptorGo(IDRDevice* device);
    int AddDevice(IDRDevice* device);
    // The list takes a reference of its own; the index of the entry, or -1 for null.
    static int AddDeviceEx(IDRDevice* device, DeviceList& list);
    static void ClearAllDevices(DeviceList& list);
    void ClearLogicDevices();

    const diskarb::DiskCatalogSource m_catalogs;
    void* m_pDevicelock = nullptr;
    IDRDeviceMonitorCallback* m_pCallback = nullptr;  // not counted
    DeviceList m_devices;
    std::array<CDRRefPtr<IDRDevice>, kLogicDeviceSlots> m_logicDevices;
    std::unique_ptr<CUSBMonitorThread> m_monitorThread;
};

}  // namespace NORV
