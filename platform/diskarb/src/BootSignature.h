// The signature 55 AA that ends every PC boot sector: the boot sectors of
// FAT32, exFAT and NTFS and the master and extended boot records alike.
#pragma once

#include <cstddef>

#include "ByteSpan.h"

namespace diskarb {

constexpr size_t kBootSectorBytes = 512;

// True when the span holds a whole boot sector whose last two bytes are 55 AA.
constexpr bool HasBootSignature(ByteSpan sector)
{
    return sector.size >= kBootSectorBytes && sector.data[kBootSectorBytes - 2] == 0x55 &&
           sector.data[kBootSectorBytes - 1] == 0xAA;
}

}  // namespace diskarb
