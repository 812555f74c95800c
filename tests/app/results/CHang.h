// A hang put below the reads of a scanned disk for as long as it lives.
#pragma once

#include <unistd.h>

#include <string>

#include "CHungForWorkers.h"
#include "Common/CDRRefPtr.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

// Puts the hang below the device's reads; the disk answers again when the
// hang goes, so nothing stays stuck after a case.
class CHang {
public:
    explicit CHang(IDRFileHandle& device, bool windowToo = false, const std::string& heldBytes = std::string())
    {
        const auto held = CDRRefPtr<IDRRealFileHandle>::Adopt(device.GetHandle());
        if (!held) return;
        m_holder = CDRRefPtr<CHungForWorkers>::Adopt(
            new CHungForWorkers(::dup(static_cast<int>(held->GetHandle())), windowToo, heldBytes));
        if (device.SetHandle(m_holder.Get(), nullptr, 0) != 0) m_holder = CDRRefPtr<CHungForWorkers>();
    }
    ~CHang()
    {
        if (m_holder) m_holder->Answer();
    }
    CHang(const CHang&) = delete;
    CHang& operator=(const CHang&) = delete;

    explicit operator bool() const { return static_cast<bool>(m_holder); }
    CHungForWorkers* operator->() const { return m_holder.Get(); }

private:
    CDRRefPtr<CHungForWorkers> m_holder;
};

}  // namespace NORV
