// A device file handle over bytes in memory, for tests of what reads through
// a handle (streams, file systems). It keeps the handle's read contract: the
// count read, fewer at the end of the device, 0 when nothing is asked, -1 when
// nothing could be read; reads can be made to fail or to stop short at chosen
// device positions, and the read record counts unreadable sectors as the real
// handle does.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "Scaner/IDRFileHandle.h"

class CMemoryFileHandle : public NORV::IDRFileHandle, public NORV::CDRReference {
public:
    // One reference for the holder; bytesPerSector goes into the geometry record.
    static NORV::CDRRefPtr<CMemoryFileHandle> Make(std::vector<uint8_t> bytes, unsigned int bytesPerSector = 512);

    // A read that touches [position, position + length) of the device returns -1,
    // or, once DeliverBeforeFailures() was called, the bytes before that place
    // (-1 when it starts there), as a disk behind the page cache does.
    void FailReadsTouching(uint64_t position, uint64_t length);
    void DeliverBeforeFailures();
    // A read that runs over position delivers only the bytes before it (-1 when
    // it starts there).
    void StopReadsAt(uint64_t position);
    // Once a read reaches position the handle says its source went, as the
    // real handle does when its device is gone; reads still serve the bytes,
    // as a cache below the device or a reader that answers zeros does.
    void GoneOnceReadAt(uint64_t position);
    // Every Read so far as (device position, length asked).
    std::vector<std::pair<long long, unsigned int>> Reads() const;

    void* GetInterface(const char* name) override;
    int GetFileHandleInfo(void* info, int size) override;
    int GetProduct(void*, int) override { return 0; }
    int GetModel(void*, int) override { return 0; }
    int GetSerialID(void*, int) override { return 0; }
    int GetFileName(void*, int) override { return 0; }
    int SetFileName(const void*, int) override { return 0; }
    long long GetSize() override { return static_cast<long long>(m_bytes.size()); }
    bool SetSize(long long) override { return true; }
    bool TakeCurrentSize() override { return true; }
    void NoteScannedEnd(unsigned long long) override {}
    int Read(long long offset, void* buffer, unsigned int size) override;
    int SetHandle(NORV::IDRRealFileHandle*, void*, int) override { return 0; }
    NORV::IDRRealFileHandle* GetHandle() override { return nullptr; }
    int Close() override { return 0; }
    int Open() override { return 0; }
    // Memory is always there to read.
    bool Hold() override { return true; }
    void LetGo() override {}
    int GetReadInfo(NORV::tagFILE_HANDLE_READ_INFO* info) override;
    bool SetDeviceOfflineRetry(int, unsigned long long) override { return true; }
    void SetOfflineDriveCallBack(unsigned int (*)()) override {}
    long long GetBaseOffset() override { return m_baseOffset.load(); }
    bool SetBaseOffsete(long long offset) override;
    bool IsNeedSipDriver() override { return false; }
    void SetNeedSipDriver(bool) override {}
    void AddUnreadableSectors(unsigned long long sectors) override;
    bool IsSourceGone() override { return m_gone.load(); }
    // Memory that went never comes back.
    NORV::eSourceLoss GoneCause() override
    {
        return m_gone.load() ? NORV::eSourceLoss::Disconnected : NORV::eSourceLoss::None;
    }
    bool AnswersAgain() override { return !m_gone.load(); }
    void NoteGivenUp() override { m_gone.store(true); }
    bool AnswersAtEnd() override { return !m_gone.load(); }

private:
    CMemoryFileHandle(std::vector<uint8_t> bytes, unsigned int bytesPerSector);
    // -1 for a failed read, counted in the read record; m_lock held.
    int Unreadable(unsigned int size);

    const std::vector<uint8_t> m_bytes;
    NORV::NORV_DEVICE_INFORMATION m_geometry;
    std::atomic<long long> m_baseOffset{0};
    mutable std::mutex m_lock;
    std::vector<std::pair<uint64_t, uint64_t>> m_failing;
    uint64_t m_stopAt = UINT64_MAX;
    uint64_t m_goneAt = UINT64_MAX;
    std::atomic<bool> m_gone{false};
    bool m_deliverBeforeFailures = false;
    std::vector<std::pair<long long, unsigned int>> m_reads;
    unsigned long long m_unreadableSectors = 0;
};
