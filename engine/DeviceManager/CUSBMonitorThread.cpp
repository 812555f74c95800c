#include "DeviceManager/CUSBMonitorThread.h"

#include "TarskBased/TarskTime.h"

namespace NORV {

namespace {

constexpr unsigned kDonePollMs = 5;

}  // namespace

CUSBMonitorThread::CUSBMonitorThread(void* owner) : m_pOwner(owner)
{
    Resume();
    TarskBased_Sleep(1);
}

CUSBMonitorThread::~CUSBMonitorThread()
{
    if (IsSuspended()) Resume();
    // The body must be done before this part of the object goes.
    while (!m_bDone.load() && !Wait(0)) TarskBased_Sleep(kDonePollMs);
    Wait(kTarskInfinite);
}

int CUSBMonitorThread::Execute()
{
    m_bDone = true;
    return 0;
}

}  // namespace NORV
