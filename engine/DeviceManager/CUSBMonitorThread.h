// The device monitor thread of the device manager. It watches nothing on this
// platform: its body ends at once.
#pragma once

#include <atomic>

#include "TarskBased/TarskBasedThread.h"

namespace NORV {

class CUSBMonitorThread : public TarskBased::CTarskBasedThread {
public:
    // Starts the thread at once.
    explicit CUSBMonitorThread(void* owner);
    // Waits for the body to end.
    ~CUSBMonitorThread() override;

protected:
    int Execute() override;

private:
    void* m_pOwner;
    std::atomic<bool> m_bDone{false};
};

}  // namespace NORV
