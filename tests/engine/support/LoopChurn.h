// Loop devices of a test's own attached and detached, one after the other on
// a thread of their own, as other programs of a machine attach and detach
// theirs: a case that must hold while disks come and go makes them come and
// go itself instead of hoping something else does.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class CLoopChurn {
public:
    // Over a small file made at image; nothing churns where this process may
    // not attach loop devices.
    explicit CLoopChurn(const std::string& image);
    // Stops, and detaches what it attached.
    ~CLoopChurn();
    CLoopChurn(const CLoopChurn&) = delete;
    CLoopChurn& operator=(const CLoopChurn&) = delete;

    // Loop devices attached (and detached again) so far.
    int Attached() const { return m_attached; }

private:
    void Churn(const std::string& tool, const std::string& image);

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_attached{0};
    std::thread m_thread;
};
