// A disk's reads held until the test lets them go, as a disk behind a
// stopped bridge; CHang puts it below a scanned disk.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "Scaner/CDRRealFileHandle.h"

namespace NORV {

// A disk whose reads hang until the test lets them go; those of the
// window's thread only when asked, so that work the window starts over the
// disk (the check of a copy's destination reads it) can begin. Or only the
// first read that brings the bytes given, once it has read them: the copy
// is held where it has read them and not yet written them.
class CHungForWorkers final : public CDRRealFileHandle {
public:
    CHungForWorkers(long long descriptor, bool windowToo, std::string heldBytes)
        : CDRRealFileHandle(descriptor), m_windowToo(windowToo), m_heldBytes(std::move(heldBytes))
    {
    }

    blockio::ReadResult ReadAt(void* buffer, size_t length, uint64_t offset) override
    {
        if (m_heldBytes.empty()) {
            if (m_windowToo || std::this_thread::get_id() != m_window) Hold();
            return CDRRealFileHandle::ReadAt(buffer, length, offset);
        }
        const blockio::ReadResult read = CDRRealFileHandle::ReadAt(buffer, length, offset);
        const char* bytes = static_cast<const char*>(buffer);
        if (std::search(bytes, bytes + length, m_heldBytes.begin(), m_heldBytes.end()) != bytes + length) Hold();
        return read;
    }
    // A disk that hangs hangs for a read past the caches as well.
    blockio::ReadResult ReadPastCaches(void* buffer, size_t length, uint64_t offset) override
    {
        if (m_heldBytes.empty() && (m_windowToo || std::this_thread::get_id() != m_window)) Hold();
        return CDRRealFileHandle::ReadPastCaches(buffer, length, offset);
    }
    // True once a read hangs, within the time given.
    bool WaitForReader(std::chrono::milliseconds within)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, within, [this] { return m_waited; });
    }
    void Answer()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_answered = true;
        m_changed.notify_all();
    }

private:
    void Hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waited = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_answered; });
    }

    const std::thread::id m_window = std::this_thread::get_id();
    const bool m_windowToo;
    const std::string m_heldBytes;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_answered = false;
    bool m_waited = false;
};

}  // namespace NORV
