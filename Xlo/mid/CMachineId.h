// The machine identifier: the lower-case MD5 hex of "MACOSX-" and the first
// hardware identifier the machine gives (platform serial, primary Ethernet
// address, internal disk serial), else of a fresh random UUID, which then
// changes at every start. Kept with its 386-byte identifier record.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

#include "CMidSources.h"

namespace xlo {

constexpr size_t kMidRecordBytes = 386;

class CMachineId {
public:
    CMachineId() = default;
    CMachineId(const CMachineId&) = delete;
    CMachineId& operator=(const CMachineId&) = delete;

    // Computes the identifier once; later calls do nothing.
    void Compute(CMidSources& sources);

    // Never null; "" only when the computation failed.
    const char* GetMid() const { return m_current.load(); }
    // The text of version slot 0, 1, 2 or 20; null for any other version.
    const char* GetMidEx(int version) const;
    // Copies the kMidRecordBytes of the record.
    void CopyRecord(void* destination) const;
    // Above 20: false. 0, 1, 2, 20: that slot becomes the current text.
    // Other versions change nothing.
    bool SetMidVersion(unsigned version);

private:
    void Fill(const std::string& text);

    std::atomic<bool> m_computed{false};
    std::array<char, kMidRecordBytes> m_record{};
    // The current text, at most 62 characters.
    std::array<char, 64> m_text{};
    // Points at m_text or at a version slot: the slots never change after the
    // computation, so switching needs no lock.
    std::atomic<const char*> m_current{m_text.data()};
};

}  // namespace xlo
