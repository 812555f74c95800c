// A device file handle's descriptor holder whose every read fails with one
// error: a device that went (ENODEV) or a damaged place on one still there
// (EIO). It owns the descriptor it is given, which identity checks look at.
#pragma once

#include "Scaner/CDRRealFileHandle.h"

class CFailingReadHolder final : public NORV::CDRRealFileHandle {
public:
    CFailingReadHolder(long long descriptor, int error) : CDRRealFileHandle(descriptor), m_error(error) {}
    blockio::ReadResult ReadAt(void*, size_t, uint64_t) override { return blockio::ReadResult{0, m_error}; }

private:
    int m_error;
};
