/*
 * Holds a device's file handle for a scope: Hold when constructed, and LetGo in the destructor
 * only if Hold succeeded.
 */
#include "Device/CDRDeviceInUse.h"

namespace NORV {

CDRDeviceInUse::CDRDeviceInUse(IDRDevice* device)
{
    CDRRefPtr<IDRFileHandle> handle =
        device ? CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle()) : CDRRefPtr<IDRFileHandle>();
    if (handle && handle->Hold()) m_handle = std::move(handle);
}

CDRDeviceInUse::~CDRDeviceInUse()
{
    if (m_handle) m_handle->LetGo();
}

}  // namespace NORV
