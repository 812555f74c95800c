// A reader's hold on a listed device's descriptor, for as long as a scan, its
// results or a lost-partition search read the device: a listed device keeps
// no descriptor between uses, so a disk nobody reads is not held open.
#pragma once

#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

class CDRDeviceInUse {
public:
    // Holds the device's descriptor, opening the same disk again when its
    // listing let it go; nothing is held for a null device or one that does not open.
    explicit CDRDeviceInUse(IDRDevice* device);
    ~CDRDeviceInUse();
    CDRDeviceInUse(const CDRDeviceInUse&) = delete;
    CDRDeviceInUse& operator=(const CDRDeviceInUse&) = delete;

    bool IsHeld() const { return static_cast<bool>(m_handle); }

private:
    CDRRefPtr<IDRFileHandle> m_handle;  // set while held
};

}  // namespace NORV
