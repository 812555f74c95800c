// The user's word on a disk that does not answer: once a call on a disk (a
// read of the source, a write to the destination) has not returned for a
// few seconds, the page of the kind is asked as an engine thread asks for a
// drive gone, so that its prompt runs from its own queue and goes with the
// page; the answer is read at a later look. The box names the disk and
// whether it is the source or the destination. Retry waits on, and the
// page is asked again once the disk has kept silent that long again.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "CDeviceOfflineGuard.h"

class CNoAnswerPrompt {
public:
    explicit CNoAnswerPrompt(CDeviceOfflineGuard::Kind kind) : m_kind(kind) {}

    // Looks once, asking when a call has not answered for long enough; true
    // once the user answered cancel.
    bool Cancelled();

private:
    CDeviceOfflineGuard::Kind m_kind;
    std::shared_ptr<std::atomic<int>> m_reply;                      // while it is asked
    std::optional<std::chrono::steady_clock::time_point> m_toldAt;  // when retry was answered
};
