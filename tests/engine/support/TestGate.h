// Work held until the test lets it go, as a call of a disk that hangs is
// held until the disk answers. Shared with the work left behind, which may
// outlive the case by a moment.
#pragma once

#include <condition_variable>
#include <mutex>

class CTestGate {
public:
    // Waits until the gate is open.
    void Pass()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return m_open; });
    }
    void Open()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};
