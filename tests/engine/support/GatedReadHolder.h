// A device file handle descriptor holder whose reads wait at a gate until the
// test opens it: work over the disk is running, whatever the machine's speed,
// until the test has done what it must do meanwhile. Opened with an error,
// the disk goes as it opens: the reads that waited fail, and all after them.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Common/CDRRefPtr.h"
#include "Scaner/CDRRealFileHandle.h"
#include "Scaner/IDRFileHandle.h"

class CGatedReadHolder final : public NORV::CDRRealFileHandle {
public:
    // Reads that reach [from, to) wait at the gate; by default every read does.
    explicit CGatedReadHolder(long long descriptor, uint64_t from = 0, uint64_t to = UINT64_MAX)
        : CDRRealFileHandle(descriptor), m_from(from), m_to(to)
    {
    }

    blockio::ReadResult ReadAt(void* buffer, size_t length, uint64_t offset) override
    {
        if (offset < m_to && offset + length > m_from) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_waited = m_waited || !m_open;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
        }
        if (const int error = m_error.load()) return blockio::ReadResult{0, error};
        return CDRRealFileHandle::ReadAt(buffer, length, offset);
    }
    blockio::ReadResult ReadPastCaches(void* buffer, size_t length, uint64_t offset) override
    {
        if (const int error = m_error.load()) return blockio::ReadResult{0, error};
        return CDRRealFileHandle::ReadPastCaches(buffer, length, offset);
    }
    // True once a read waited at the closed gate, within the time given.
    bool WaitForReader(std::chrono::milliseconds within)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, within, [this] { return m_waited; });
    }
    // With an error, every read from then on fails with it: ENODEV as a disk
    // pulled out, EIO as one that stopped answering.
    void Open(int error = 0)
    {
        m_error = error;
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    const uint64_t m_from;
    const uint64_t m_to;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_waited = false;
    std::atomic<int> m_error{0};
};

// Closes a gate before the device's reads; null when the handle holds no
// descriptor. The gate opens when the test says so, or when it is let go.
class CReadGate {
public:
    explicit CReadGate(NORV::IDRFileHandle& device)
    {
        const auto held = NORV::CDRRefPtr<NORV::IDRRealFileHandle>::Adopt(device.GetHandle());
        if (!held) return;
        m_gate =
            NORV::CDRRefPtr<CGatedReadHolder>::Adopt(new CGatedReadHolder(::dup(static_cast<int>(held->GetHandle()))));
        if (device.SetHandle(m_gate.Get(), nullptr, 0) != 0) m_gate = NORV::CDRRefPtr<CGatedReadHolder>();
    }
    ~CReadGate()
    {
        if (m_gate) m_gate->Open();
    }
    CReadGate(const CReadGate&) = delete;
    CReadGate& operator=(const CReadGate&) = delete;

    explicit operator bool() const { return static_cast<bool>(m_gate); }
    CGatedReadHolder* operator->() const { return m_gate.Get(); }

private:
    NORV::CDRRefPtr<CGatedReadHolder> m_gate;
};
