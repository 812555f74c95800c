#include "Fat32BootView.h"

#include "BootSignature.h"
#include "VolumeProbe.h"

namespace diskarb {

// Sector 512..4096 bytes, cluster 1..128 sectors. The total sector count may
// sit in the 16-bit field: mkfs.fat puts it there on small volumes, and Linux
// and Windows mount them.
eFat32BootCheck CFat32BootView::Check(ByteSpan s)
{
    if (s.size < kBootSectorBytes) return eFat32BootCheck::TooShort;
    if (!HasBootSignature(s)) return eFat32BootCheck::NoBootSignature;
    if (!(s.data[0] == 0xEB && s.data[2] == 0x90) && s.data[0] != 0xE9) return eFat32BootCheck::NoJump;
    const uint16_t sectorBytes = ReadLe16(s, 11);
    if (sectorBytes < 512 || sectorBytes > 4096 || !IsPowerOfTwo(sectorBytes)) return eFat32BootCheck::BadSectorSize;
    if (s.data[13] > 128 || !IsPowerOfTwo(s.data[13])) return eFat32BootCheck::BadClusterSize;
    if (ReadLe16(s, 14) == 0) return eFat32BootCheck::NoReservedSectors;
    if (s.data[16] == 0) return eFat32BootCheck::NoFats;
    if (ReadLe16(s, 17) != 0) return eFat32BootCheck::FixedRootDirectory;
    if (ReadLe16(s, 22) != 0) return eFat32BootCheck::SmallFatSize;
    if (ReadLe32(s, 36) == 0) return eFat32BootCheck::NoFatSize;
    if (ReadLe16(s, 19) == 0 && ReadLe32(s, 32) == 0) return eFat32BootCheck::NoSectorCount;
    return eFat32BootCheck::Ok;
}

std::optional<CFat32BootView> CFat32BootView::From(ByteSpan bytes)
{
    if (Check(bytes) != eFat32BootCheck::Ok) return std::nullopt;
    return CFat32BootView(bytes);
}

Identifier CFat32BootView::Serial() const { return SerialBytes(m_bytes, 67, 4); }

}  // namespace diskarb
