// Clusters listed one by one (each by its first device sector) read as one
// stream. The stream reads them in list order (the file's order) or in disk
// order (sorted, each sector once); GetSector always maps through disk
// order. Contiguous clusters are merged into one device read. Reads, SetSize
// and SetTmpBufferSize are serialised by the stream lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "FileSystemCommon/CDRFileStreamBase.h"
#include "FileSystemCommon/CDRSectorReader.h"
#include "FileSystemCommon/CDRTmpBuffer.h"

namespace NORV {

class CDRCluserIndexStream : public CDRFileStreamBase {
public:
    // A null list or a count below 1 gives an empty stream. Throws for
    // sectors per cluster of 0 or less or a size past 2^63 bytes.
    CDRCluserIndexStream(IDRUnknown* device, const unsigned long long* clusers, long long count, int sectorsPerCluser,
                         bool listOrder);

    long long GetSize() override { return m_size; }
    bool SetSize(long long size) override;
    int Read(long long offset, void* buffer, unsigned int length) override;
    bool SetTmpBufferSize(int bytes) override;
    int GetTmpBufferSize() override;
    long long GetSector(long long offset) override;
    // Bytes read as zeros past the device's end.
    unsigned long long GetDamagedBytes() override { return m_reader.GetPastEndBytes(); }

private:
    const std::vector<uint64_t>& ReadOrder() const { return m_listOrder ? m_listOrderClusers : m_diskOrderClusers; }
    bool ReadClusers(uint64_t offset, uint8_t* dest, uint64_t length);
    CDRTmpBuffer::Filler DeviceFiller();

    CDRSectorReader m_reader;
    std::atomic<long long> m_size{0};  // GetSize and GetSector read it without the lock
    uint64_t m_sectorsPerCluser;
    uint64_t m_cluserBytes;
    CDRTmpBuffer m_tmpBuffer;
    bool m_listOrder;
    std::vector<uint64_t> m_diskOrderClusers;
    std::vector<uint64_t> m_listOrderClusers;
    std::unique_ptr<void, void (*)(void*)> m_pStreamLock;
};

}  // namespace NORV
