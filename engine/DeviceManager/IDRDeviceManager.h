// The list of devices the engine offers: every disk the disk catalog lists,
// opened in parallel, and disk-image files opened on request. The engine facade creates one manager and drives it.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"
#include "Device/IDRDevice.h"

namespace NORV {

class IDRScanner;  // the scanning subsystem's scanner of one device

// Implemented by the engine facade. The manager calls AddDevice on the thread
// of the operation that reports the device, while it holds its own lock; a
// callback that keeps the device takes its own reference.
class IDRDeviceMonitorCallback {
public:
    virtual void AddDevice(IDRDevice* device) = 0;
    virtual void DelDevice(IDRDevice* device) = 0;

protected:
    ~IDRDeviceMonitorCallback() = default;
};

class IDRDeviceManager : public IDRUnknown {
public:
    // Empties the device list and lists the disks found now. 0, or -1 after a
    // recorded failure or when cancel answered false (10021008 "User cancel task").
    virtual int Initialize(IDRUnknown* caller, DRCancelCallback cancel) = 0;
    // Null removes the callback; a callback is told at once of every listed device.
    virtual int InstallDeviceMonitorCallbck(IDRDeviceMonitorCallback* callback) = 0;
    // Opens an image file as a listed device; on 0, device holds one reference
    // for the caller. The monitor callback is not told.
    virtual int CreateDeviceByImage(const char* path, IDRDevice*& device) = 0;
    // The device's scanner with one reference for the caller, or null.
    virtual IDRScanner* GetScanner(IDRDevice* device) = 0;
    // Lists the disks found now in place of the listed ones, each measured
    // again; tells the monitor callback of each disk not listed before and of
    // each listed one no longer found. 0, or -1 as Initialize (the list kept).
    virtual int Refresh(IDRUnknown* caller, DRCancelCallback cancel) = 0;
    // One reference for the caller, or null: nothing fills these slots here.
    virtual IDRDevice* GetLogicDevice(int index) = 0;

protected:
    ~IDRDeviceManager() override = default;
};

// A new manager (count 1), or null with the failure recorded.
extern "C" IDRDeviceManager* CreateDeviceManager();

}  // namespace NORV
