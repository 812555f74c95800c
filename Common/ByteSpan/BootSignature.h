// The signature 55 AA of PC boot sectors (FAT32, exFAT and NTFS boot sectors,
// master and extended boot records alike): at offsets 510 and 511 whatever
// the sector size, and on larger sectors often also at the sector's last two
// bytes.
#pragma once

#include <cstddef>

#include "ByteSpan.h"

namespace ondisk {

inline constexpr size_t kBootSectorBytes = 512;
// The byte at offset 2 of a boot sector whose jump is EB xx 90.
inline constexpr uint8_t kBootJumpNop = 0x90;
inline constexpr size_t kBootJumpNopOffset = 2;

// 55 AA at the two bytes before `end` of the span.
constexpr bool HasBootSignatureBefore(ByteSpan sector, size_t end)
{
    return end >= 2 && end <= sector.size && sector.data[end - 2] == 0x55 && sector.data[end - 1] == 0xAA;
}

// 55 AA at offsets 510 and 511.
constexpr bool HasBootSignature(ByteSpan sector) { return HasBootSignatureBefore(sector, kBootSectorBytes); }

// 55 AA at offsets 510 and 511 or at the last two bytes of a sector of sectorSize bytes.
constexpr bool HasBootSignatureAnywhere(ByteSpan sector, size_t sectorSize)
{
    return HasBootSignature(sector) || HasBootSignatureBefore(sector, sectorSize);
}

constexpr bool HasBootJumpNop(ByteSpan sector)
{
    return sector.size > kBootJumpNopOffset && sector.data[kBootJumpNopOffset] == kBootJumpNop;
}

}  // namespace ondisk
