// A stream over a file descriptor it does not own: it never closes it.
// Over an invalid descriptor every operation answers its failure result.
#pragma once

#include "CVelmoraStreamImpl.h"

namespace VelmoraBased {

class CVelmoraHandleStream : public CVelmoraStreamImpl {
public:
    explicit CVelmoraHandleStream(int descriptor) : m_fd(descriptor) {}
    // Cuts or extends the file to size and leaves the position at 0.
    bool SetSize(long long size) override;
    int Read(void* buffer, unsigned size) override;
    int Write(const void* data, unsigned length) override;
    long long Seek(long long offset, VelmoraSeekOrigin origin) override;
    // Never set: a read at the end answers -1 instead.
    bool Eof() override { return m_eof; }
    int GetHandle() const { return m_fd; }

protected:
    int m_fd;

private:
    bool m_eof = false;
};

}  // namespace VelmoraBased
