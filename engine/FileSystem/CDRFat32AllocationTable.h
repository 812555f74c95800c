// One read of a FAT32 allocation table (the first copy): held whole in
// memory when it is small enough, else read through a sector stream. It is
// never changed after loading, so threads may share it; a reader keeps its
// own reference, so a volume that drops its table frees nothing under it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

class IDRFileHandle;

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
    // Whole into memory when the table is at most sizeHint bytes, otherwise a
    // stream with a read cache of cacheSize bytes (a small default when 0).
    static Fat32TablePtr Load(IDRFileHandle& handle, const tagFat32TableGeometry& geometry,
                              unsigned long long sizeHint, int cacheSize, eFat32TableLoad& result);
    // The zero stand-in: every entry reads 0, so every cluster is free and no chain continues.
    static Fat32TablePtr MakeUnusable(unsigned long long sizeBytes);

    // Entry of a cluster number, nullopt when it lies past the table or cannot be read.
    std::optional<uint32_t> Entry(unsigned long long cluster) const;
    bool IsUsable() const { return m_usable; }
    bool IsInMemory() const { return !m_stream; }
    unsigned long long SizeBytes() const { return m_sizeBytes; }

    CDRFat32AllocationTable(std::vector<uint8_t> copy, CDRRefPtr<IDRFileStream> stream,
                            unsigned long long sizeBytes, bool usable);

private:
    std::vector<uint8_t> m_copy;
    CDRRefPtr<IDRFileStream> m_stream;
    unsigned long long m_sizeBytes;
    bool m_usable;
};

}  // namespace NORV
