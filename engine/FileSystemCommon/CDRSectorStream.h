// A contiguous range of device sectors read as one stream.
#pragma once

#include <atomic>
#include <cstdint>

#include "FileSystemCommon/CDRFileStreamBase.h"
#include "FileSystemCommon/CDRSectorReader.h"
#include "FileSystemCommon/CDRTmpBuffer.h"

namespace NORV {

class CDRSectorStream : public CDRFileStreamBase {
public:
    // Throws for a sector size of 0 or less or a size past 2^63 bytes.
    CDRSectorStream(IDRUnknown* device, long long startSector, long long sectorCount, int bytesPerSector);

    long long GetSize() override { return m_size; }
    bool SetSize(long long size) override;
    // Drops the temp buffer when the read is refused, when its refill fails
    // and when the read reaches the end of the stream.
    int Read(long long offset, void* buffer, unsigned int length) override;
    bool SetTmpBufferSize(int bytes) override;
    int GetTmpBufferSize() override { return m_tmpBuffer.GetSize(); }
    long long GetSector(long long offset) override;
    // Bytes read as zeros past the device's end.
    unsigned long long GetDamagedBytes() override { return m_reader.GetPastEndBytes(); }

private:
    bool ReadDevice(uint64_t offset, uint8_t* dest, uint64_t length);
    CDRTmpBuffer::Filler DeviceFiller();
    void DropTmpBuffer();

    CDRSectorReader m_reader;
    long long m_size;
    // Where the last device read began; a first temp buffer is filled from it.
    // Atomic: without a temp buffer the stream may be read on several threads.
    std::atomic<uint64_t> m_curOffset{0};
    CDRTmpBuffer m_tmpBuffer;
    long long m_startSector;
};

}  // namespace NORV
