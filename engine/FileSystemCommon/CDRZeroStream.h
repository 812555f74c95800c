// A stream of zeros: sparse runs of a file, or the stand-in for an unusable bitmap.
#pragma once

#include "FileSystemCommon/CDRFileStreamBase.h"

namespace NORV {

class CDRZeroStream : public CDRFileStreamBase {
public:
    explicit CDRZeroStream(long long size) : m_size(size > 0 ? size : 0) {}

    long long GetSize() override { return m_size; }
    bool SetSize(long long size) override;
    // Fills the destination with zeros for any offset and length.
    int Read(long long offset, void* buffer, unsigned int length) override;
    bool SetTmpBufferSize(int) override { return false; }
    int GetTmpBufferSize() override { return -1; }
    long long GetSector(long long) override { return -1; }

private:
    long long m_size;
};

}  // namespace NORV
