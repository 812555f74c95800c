// A device file handle's descriptor holder whose reads fail with one error:
// a device that went (ENODEV) or a damaged place on one still there (EIO).
// It may first answer a number of bytes, as a device pulled out while it is
// read. It owns the descriptor it is given, which identity checks look at.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "Common/CDRRefPtr.h"
#include "Scaner/CDRRealFileHandle.h"

class CFailingReadHolder final : public NORV::CDRRealFileHandle {
public:
    CFailingReadHolder(long long descriptor, int error, uint64_t answered = 0)
        : CDRRealFileHandle(descriptor), m_error(error), m_answered(answered)
    {
    }
    blockio::ReadResult ReadAt(void* buffer, size_t length, uint64_t offset) override
    {
        if (m_served.fetch_add(length) + length > m_answered) return blockio::ReadResult{0, m_error};
        return CDRRealFileHandle::ReadAt(buffer, length, offset);
    }

private:
    int m_error;
    uint64_t m_answered;  // bytes read before every read fails
    std::atomic<uint64_t> m_served{0};
};

// Pulls the disk out from under the device's handle: its reads answer
// `answered` more bytes, then fail as a disconnected disk's do. False when
// the handle holds no descriptor to pull.
inline bool PullOut(NORV::IDRFileHandle& device, uint64_t answered = 0)
{
    const auto held = NORV::CDRRefPtr<NORV::IDRRealFileHandle>::Adopt(device.GetHandle());
    if (!held) return false;
    const auto gone = NORV::CDRRefPtr<NORV::IDRRealFileHandle>::Adopt(
        new CFailingReadHolder(::dup(static_cast<int>(held->GetHandle())), ENODEV, answered));
    return device.SetHandle(gone.Get(), nullptr, 0) == 0;
}
