// FAT32 boot sector, after Microsoft's "FAT: General Overview of On-Disk
// Format". All fields little-endian.
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"
#include "diskarb/DiskCatalog.h"

namespace diskarb {

// The first rule a boot sector breaks, in the order Check tests them.
enum class eFat32BootCheck {
    Ok,
    TooShort,            // less than one 512-byte sector
    NoBootSignature,     // no 55 AA at its end
    NoJump,              // neither EB xx 90 nor E9 at its start
    BadSectorSize,       // bytes per sector not a power of two in 512..4096
    BadClusterSize,      // sectors per cluster not a power of two in 1..128
    NoReservedSectors,
    NoFats,
    FixedRootDirectory,  // root entries counted: FAT12 or FAT16
    SmallFatSize,        // the 16-bit FAT size is set: FAT12 or FAT16
    NoFatSize,           // the 32-bit FAT size is 0
    NoSectorCount,       // neither the 16- nor the 32-bit total is set
};

class CFat32BootView {
public:
    // FAT32 is told by its shape: no fixed root directory, no 16-bit FAT size,
    // a 32-bit FAT size.
    static eFat32BootCheck Check(ByteSpan bytes);
    static std::optional<CFat32BootView> From(ByteSpan bytes);

    uint32_t BytesPerSector() const { return ReadLe16(m_bytes, 11); }
    uint32_t SectorsPerCluster() const { return m_bytes.data[13]; }
    uint32_t ReservedSectors() const { return ReadLe16(m_bytes, 14); }
    uint32_t FatCount() const { return m_bytes.data[16]; }
    uint32_t FatSectors() const { return ReadLe32(m_bytes, 36); }
    uint32_t RootCluster() const { return ReadLe32(m_bytes, 44); }
    // 0x29 carries serial and label, 0x28 the serial only.
    bool HasSerial() const { return m_bytes.data[66] == 0x29 || m_bytes.data[66] == 0x28; }
    bool HasLabel() const { return m_bytes.data[66] == 0x29; }
    Identifier Serial() const;
    ByteSpan Label() const { return m_bytes.Sub(71, 11); }

private:
    explicit CFat32BootView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace diskarb
