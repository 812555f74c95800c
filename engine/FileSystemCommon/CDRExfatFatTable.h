// The allocation table (FAT) of an exFAT volume: one 32-bit little-endian
// entry per cluster, entries 0 and 1 reserved; an entry names the next
// cluster of a chain, 0xFFFFFFFF ends it. The table is held whole when it
// fits the caller's limit, otherwise read through a cached stream. A table
// whose first eight bytes are not the format's signature is replaced by
// zeros: every entry reads 0, so no chain is followed into clusters the
// table does not describe.
#pragma once

#include <cstdint>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

class CDRExfatFatTable {
public:
    static constexpr uint32_t kEndOfChain = 0xFFFFFFFF;

    // Reads the table of lengthSectors sectors at firstSector through the
    // device (an IDRFileHandle), once: the part that holds clusterCount + 2
    // entries is held whole when it fits in limit bytes; otherwise a stream
    // over the whole table caches `cache` bytes (a default when 0 or less).
    void Load(IDRUnknown* device, uint64_t firstSector, uint32_t lengthSectors, int bytesPerSector,
              uint64_t clusterCount, long long limit, int cache);
    bool IsLoaded() const { return !m_image.empty() || m_stream; }
    bool IsValid() const { return !m_notValid; }
    // Entry `cluster`; false beyond the table or on a failed read.
    bool Entry(uint64_t cluster, uint32_t& value);
    uint64_t EntryCount() const;
    // Frees the table held whole; a stream stays.
    void ClearImage();
    void Clear();

private:
    std::vector<uint8_t> m_image;
    CDRRefPtr<IDRFileStream> m_stream;
    bool m_notValid = false;
};

}  // namespace NORV
