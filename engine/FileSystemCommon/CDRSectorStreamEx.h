// Device sectors read as one stream, given either as a range (two nodes with
// count 0, the second start past the first: the sectors between them) or as
// a list of runs read one after the other. Reads, SetSize and
// SetTmpBufferSize are serialised by the stream lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "FileSystemCommon/CDRFileStreamBase.h"
#include "FileSystemCommon/CDRSectorReader.h"
#include "FileSystemCommon/CDRTmpBuffer.h"

namespace NORV {

class CDRSectorStreamEx : public CDRFileStreamBase {
public:
    // A null array or a count below 1 gives an empty stream. Throws for a
    // size past 2^63 bytes.
    CDRSectorStreamEx(IDRUnknown* device, const tagSECTOR_OR_CLUSER_NODE* runs, long long count);

    long long GetSize() override { return m_size; }
    bool SetSize(long long size) override;
    int Read(long long offset, void* buffer, unsigned int length) override;
    bool SetTmpBufferSize(int bytes) override;
    int GetTmpBufferSize() override;
    long long GetSector(long long offset) override;
    // Bytes read as zeros past the device's end.
    unsigned long long GetDamagedBytes() override { return m_reader.GetPastEndBytes(); }

    bool IsRangeForm() const { return m_isRange; }

private:
    bool ReadDevice(uint64_t offset, uint8_t* dest, uint64_t length);
    CDRTmpBuffer::Filler DeviceFiller();
    bool ReadRuns(uint64_t offset, uint8_t* dest, uint64_t length);
    // The run that holds the stream sector, -1 when the runs end before it.
    long long FindRun(uint64_t streamSector) const;

    CDRSectorReader m_reader;
    std::vector<tagSECTOR_OR_CLUSER_NODE> m_runs;
    std::vector<uint64_t> m_runFirstStreamSectors;  // stream sectors before each run, ascending
    std::atomic<long long> m_size{0};               // GetSize and GetSector read it without the lock
    uint64_t m_curOffset = 0;  // where the last positioning landed; a first temp buffer is filled from it
    CDRTmpBuffer m_tmpBuffer;
    uint64_t m_rangeStartSector = 0;
    bool m_isRange = false;
    std::unique_ptr<void, void (*)(void*)> m_pStreamLock;
};

}  // namespace NORV
