// Gives one of the engine's process-wide slots back what it held when the
// guard was made, so that a test that replaces it leaves the engine wired as
// it found it.
#pragma once

#include <functional>
#include <utility>

template <typename Value>
class CSlotOverride {
public:
    // Keeps what the slot holds; the test may replace it as often as it likes.
    CSlotOverride(const std::function<Value()>& get, std::function<void(Value)> set)
        : m_set(std::move(set)), m_saved(get())
    {
    }
    // Keeps what the slot holds and puts the replacement in.
    CSlotOverride(const std::function<Value()>& get, std::function<void(Value)> set, Value replacement)
        : CSlotOverride(get, std::move(set))
    {
        m_set(std::move(replacement));
    }
    ~CSlotOverride() { m_set(m_saved); }
    CSlotOverride(const CSlotOverride&) = delete;
    CSlotOverride& operator=(const CSlotOverride&) = delete;

private:
    std::function<void(Value)> m_set;
    Value m_saved;
};
