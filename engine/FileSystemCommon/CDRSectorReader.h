// Device reads of the read streams. Whole sectors go straight into the
// caller's buffer; a read that starts or ends inside a sector goes through a
// reusable scratch block of the calling thread. No device read is larger than
// 32 MiB, and whatever the device cannot deliver reads as zeros and is
// counted in the device's read record; bytes asked for past the device's end
// (a truncated image) read as zeros and are counted by the reader.
#pragma once

#include <atomic>
#include <cstdint>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRFileHandle;

class CDRSectorReader {
public:
    static constexpr uint64_t kMaxDeviceReadBytes = 0x2000000;

    // Holds a reference on device (which may be null: every read is zeros).
    // Throws for a sector size of 0 or less.
    CDRSectorReader(IDRUnknown* device, int bytesPerSector);

    // The sector size the device's geometry names, 512 without a device.
    static int QueryBytesPerSector(IDRUnknown* device);

    uint64_t GetBytesPerSector() const { return m_bytesPerSector; }

    // sectors x bytesPerSector as a stream size; throws when it does not fit.
    static long long SizeOf(uint64_t sectors, uint64_t bytesPerSector);

    // Reads length bytes from byte offset of the sectors that begin at device
    // sector firstSector. False only when the scratch block cannot be had.
    // Safe on several threads at once: the sector-range stream has no lock.
    bool Read(uint64_t firstSector, uint64_t offset, uint8_t* dest, uint64_t length);

    // Bytes asked for that lie past the device's end, summed over every read:
    // what a stream over this reader could not deliver.
    uint64_t GetPastEndBytes() const { return m_pastEndBytes.load(std::memory_order_relaxed); }

private:
    void CountPastEnd(uint64_t firstSector, uint64_t offset, uint64_t length);
    // Serves up to length bytes from inSector of sector through the scratch
    // block; false when the block cannot be allocated.
    bool ReadThroughScratch(uint64_t sector, uint64_t inSector, uint8_t* dest, uint64_t length, uint64_t& served);
    // Whole sectors, at most kMaxDeviceReadBytes; only the sectors the device
    // cannot deliver read as zeros.
    void ReadSectors(uint64_t sector, uint8_t* dest, uint64_t bytes);
    // One device read; the whole sectors it delivered, 0 when it failed.
    uint64_t ReadWholeSectors(uint64_t sector, uint8_t* dest, uint64_t bytes);
    // Reads what a failed read left, sector range by sector range.
    void Salvage(uint64_t sector, uint8_t* dest, uint64_t bytes);
    // The first of strideSectors sectors failed alone: keeps what reads at the
    // stride's far end, zeros the rest and counts it in the read record.
    // Answers the sectors that read as zeros.
    uint64_t TrimStride(uint64_t sector, uint8_t* dest, uint64_t strideSectors);
    // First byte past the device; UINT64_MAX when its size is unknown.
    uint64_t DeviceEndBytes() const;
    // First sector past the device, a partial last sector counted; UINT64_MAX
    // when its size is unknown.
    uint64_t DeviceEndSector() const;

    CDRRefPtr<IDRUnknown> m_device;
    IDRFileHandle* m_handle = nullptr;  // m_device's handle side
    uint64_t m_bytesPerSector;
    uint64_t m_maxDirectBytes;                // largest whole-sector read
    uint64_t m_scratchBytes;                  // span served through the scratch block
    std::atomic<uint64_t> m_pastEndBytes{0};  // streams are read on several threads
};

}  // namespace NORV
