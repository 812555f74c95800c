// Bytes in memory (a resident attribute's value, for instance) read as a stream.
#pragma once

#include <memory>

#include "FileSystemCommon/CDRFileStreamBase.h"

namespace NORV {

class CDRBufferIndexStream : public CDRFileStreamBase {
public:
    // Reads a private copy of length bytes; when the copy cannot be
    // allocated the stream has no data and every read fails.
    CDRBufferIndexStream(const void* data, long long length);
    // Reads the given bytes in place and frees them with the stream.
    CDRBufferIndexStream(std::unique_ptr<unsigned char[]> data, long long length);

    long long GetSize() override { return m_size; }
    bool SetSize(long long size) override;  // true, changes nothing
    int Read(long long offset, void* buffer, unsigned int length) override;
    bool SetTmpBufferSize(int bytes) override;  // true, changes nothing
    int GetTmpBufferSize() override;            // the low 32 bits of the size
    long long GetSector(long long) override { return -1; }

private:
    std::unique_ptr<unsigned char[]> m_data;
    long long m_size;
};

}  // namespace NORV
