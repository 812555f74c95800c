// FAT32 FSInfo sector, after Microsoft's "FAT: General Overview of On-Disk
// Format"; all fields little-endian. A hint the formatter and each writer
// keep: it may be stale, so the volume checks it against its FAT.
//
//   offset size  field
//   0      4     lead signature 0x41615252 ("RRaA")
//   484    4     structure signature 0x61417272 ("rrAa")
//   488    4     free cluster count, 0xFFFFFFFF when unknown
//   492    4     next free cluster hint, 0xFFFFFFFF when none
//   508    4     trail signature 0xAA550000
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace ondisk {

// The first rule a sector breaks, in the order the checks test them.
enum class eFat32FsInfoCheck {
    Ok,
    TooShort,  // below 512 bytes
    BadLeadSignature,
    BadStructSignature,
    BadTrailSignature,
    UnknownFreeCount,  // 0xFFFFFFFF: the writer did not keep the count
};

class CFat32FsInfoView {
public:
    static constexpr size_t kBytes = 512;
    static constexpr uint32_t kUnknown = 0xFFFFFFFF;

    static eFat32FsInfoCheck Check(ByteSpan sector);
    static std::optional<CFat32FsInfoView> From(ByteSpan sector);

    uint32_t FreeClusters() const { return ReadLe32(m_sector, kOffFreeCount); }
    // kUnknown when the writer left no hint.
    uint32_t NextFreeCluster() const { return ReadLe32(m_sector, kOffNextFree); }

private:
    static constexpr size_t kOffLeadSignature = 0;
    static constexpr size_t kOffStructSignature = 484;
    static constexpr size_t kOffFreeCount = 488;
    static constexpr size_t kOffNextFree = 492;
    static constexpr size_t kOffTrailSignature = 508;

    explicit CFat32FsInfoView(ByteSpan sector) : m_sector(sector) {}

    ByteSpan m_sector;
};

}  // namespace ondisk
