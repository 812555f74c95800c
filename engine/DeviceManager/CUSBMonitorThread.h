// The device monitor thread of the device manager. It watches nothing on this
// platform: its body ends at once.
#pragma once

#include "TarskBased/TarskBasedThread.h"

namespace NORV {

class CUSBMonitorThread : public TarskBased::CTarskBasedThread {
public:
    // Runs the thread and joins it before returning.
    explicit CUSBMonitorThread(void* owner);

protected:
    int Execute() override;

private:
    void* m_pOwner;
};

}  // namespace NORV
