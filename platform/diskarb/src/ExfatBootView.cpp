#include "ExfatBootView.h"

#include <cstring>

#include "BootSignature.h"
#include "VolumeProbe.h"

namespace diskarb {

eExfatBootCheck CExfatBootView::Check(ByteSpan s)
{
    if (s.size < kBootSectorBytes) return eExfatBootCheck::TooShort;
    if (!HasBootSignature(s)) return eExfatBootCheck::NoBootSignature;
    if (std::memcmp(s.data + 3, "EXFAT   ", 8) != 0) return eExfatBootCheck::BadName;
    for (size_t i = 11; i < 64; ++i)  // where FAT keeps its parameter block, exFAT keeps zeros
        if (s.data[i] != 0) return eExfatBootCheck::OldParameterBlock;
    const uint8_t sectorShift = s.data[108];
    const uint8_t clusterShift = s.data[109];
    // Sectors are 512..4096 bytes; clusters at most 32 MiB, so the shift sum is at most 25.
    if (sectorShift < 9 || sectorShift > 12) return eExfatBootCheck::BadSectorShift;
    if (clusterShift > 25 - sectorShift) return eExfatBootCheck::BadClusterShift;
    if (s.data[110] != 1 && s.data[110] != 2) return eExfatBootCheck::BadFatCount;
    return eExfatBootCheck::Ok;
}

std::optional<CExfatBootView> CExfatBootView::From(ByteSpan bytes)
{
    if (Check(bytes) != eExfatBootCheck::Ok) return std::nullopt;
    return CExfatBootView(bytes);
}

Identifier CExfatBootView::Serial() const { return SerialBytes(m_bytes, 100, 4); }

}  // namespace diskarb
