// A device file handle's descriptor holder whose reads fail with one error:
// a device that went (ENODEV) or a damaged place on one still there (EIO).
// It may first answer a number of bytes, as a device pulled out while it is
// read. It owns the descriptor it is given, which identity checks look at.
#pragma once

#include <atomic>
#include <cstdint>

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
