// A process-wide set of hooks installed by the part that builds them and
// read, as a copy, by the parts that call them from any thread.
#pragma once

#include <mutex>

namespace NORV {

template <typename Hooks>
class CDRHookSlot {
public:
    void Set(const Hooks& hooks)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_hooks = hooks;
    }
    Hooks Get() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_hooks;
    }

private:
    mutable std::mutex m_lock;
    Hooks m_hooks;
};

}  // namespace NORV
