#include "DeviceManager/CUSBMonitorThread.h"

namespace NORV {

CUSBMonitorThread::CUSBMonitorThread(void* owner) : m_pOwner(owner)
{
    Resume();
    // The body ends at once; joined here, the thread is not left behind by a
    // manager that lives as long as the process.
    Join();
}

int CUSBMonitorThread::Execute() { return 0; }

}  // namespace NORV
