// The scan's clock: calls its callback once per period until stopped. A stop
// ends the wait at once instead of after the period.
#pragma once

#include <condition_variable>
#include <mutex>

#include "Common/CDRTaskCtrl.h"

namespace NORV {

class CDRTimerThread : public CDRTaskCtrl {
public:
    using Callback = void (*)(void* context);

    // Held until StartTask.
    CDRTimerThread(Callback callback, int periodMs, void* context);
    ~CDRTimerThread() override;

    void* GetDataPtr(const char*) override { return nullptr; }
    bool StopTask() override;

protected:
    // A throwing callback ends the loop with the exception recorded.
    int Execute() override;

private:
    const int m_periodMs;
    void* const m_context;
    const Callback m_callback;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
};

}  // namespace NORV
