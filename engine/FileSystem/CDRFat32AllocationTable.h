// One read of a FAT32 allocation table (the first copy): held whole in
// memory when it is small enough, else read a page at a time straight from
// the device handle. Not a sector stream: a stream reads unreadable sectors
// as zeros, and zero entries would read as free clusters; here an entry that
// cannot be read is no answer. The entries never change after loading, so
// threads may share one table (the page is guarded); a reader keeps its own
// reference, so a volume that drops its table frees nothing under it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

class CDRFat32AllocationTable;
using Fat32TablePtr = std::shared_ptr<const CDRFat32AllocationTable>;

enum class eFat32TableLoad {
    Ok,
    Unusable,    // entries 0 and 1 are not the reserved marks: a stand-in of zeros was made
    ReadFailed,  // the table could not be read whole: no table
};

struct tagFat32TableGeometry {
    unsigned long long firstSector = 0;  // absolute
    unsigned long long sectors = 0;      // sectors that hold every cluster's entry
    unsigned int bytesPerSector = 512;
    unsigned long long standInBytes = 0;  // size of the zero stand-in of an unusable table
};

class CDRFat32AllocationTable {
public:
    // Whole into memory when the table is at most sizeHint bytes, otherwise
    // paged with pages of cacheSize bytes (a small default when 0).
    static Fat32TablePtr Load(IDRFileHandle& handle, const tagFat32TableGeometry& geometry, unsigned long long sizeHint,
                              int cacheSize, eFat32TableLoad& result);
    // The zero stand-in: every entry reads 0, so every cluster is free and no chain continues.
    static Fat32TablePtr MakeUnusable(unsigned long long sizeBytes);

    // Entry of a cluster number, nullopt when it lies past the table or cannot be read.
    std::optional<uint32_t> Entry(unsigned long long cluster) const;
    // Whether an entry marks its cluster free: its low 28 bits are 0, the
    // top four being reserved whatever a writer left in them.
    static bool IsFreeEntry(uint32_t entry);
    bool IsUsable() const { return m_usable; }
    bool IsInMemory() const { return !m_handle; }
    unsigned long long SizeBytes() const { return m_sizeBytes; }

    // In memory: `bytes` is the whole table. Paged: `handle` reads it from
    // byte `offset` of the device, `bytes` is the page buffer.
    CDRFat32AllocationTable(std::vector<uint8_t> bytes, CDRRefPtr<IDRFileHandle> handle, unsigned long long offset,
                            unsigned long long sizeBytes, bool usable);

private:
    std::optional<uint32_t> PagedEntry(unsigned long long offset) const;

    CDRRefPtr<IDRFileHandle> m_handle;
    unsigned long long m_offset = 0;
    unsigned long long m_sizeBytes;
    bool m_usable;
    mutable std::mutex m_pageLock;
    mutable std::vector<uint8_t> m_bytes;
    mutable unsigned long long m_pageStart = ~0ull;  // table offset of the page held, all ones for none
    mutable bool m_pageRead = false;
};

}  // namespace NORV
