/*
 * Validates a FAT32 boot sector or its parameter block and reads fields from the block. Check
 * needs a whole sector and tests the signature, the jump and the FAT32 shape. CheckVolume takes
 * the block alone and tests that the FATs fit inside the volume. FromBlock checks only the length,
 * so its view may hold out-of-range values. Each view holds just the block, cut to kBlockBytes.
 */
#include "Fat32BootView.h"

#include <algorithm>
#include <cstring>

#include "BootSignature.h"

namespace ondisk {

namespace {

// Reads bytes 0 and 2 without a bounds test, so callers check the length first.
bool HasJump(ByteSpan sector) { return (sector.data[0] == 0xEB && sector.data[2] == 0x90) || sector.data[0] == 0xE9; }

// The sector and cluster sizes: the ranges both checks share.
eFat32BootCheck CheckSizes(const CFat32BootView& view)
{
    if (!CFat32BootView::IsSectorBytes(view.BytesPerSector())) return eFat32BootCheck::BadSectorSize;
    if (!CFat32BootView::IsClusterSectors(view.SectorsPerCluster())) return eFat32BootCheck::BadClusterSize;
    return eFat32BootCheck::Ok;
}

}  // namespace

eFat32BootCheck CFat32BootView::Check(ByteSpan s)
{
    if (s.size < kBootSectorBytes) return eFat32BootCheck::TooShort;
    if (!HasBootSignature(s)) return eFat32BootCheck::NoBootSignature;
    if (!HasJump(s)) return eFat32BootCheck::NoJump;
    // The sector is at least 512 bytes here, so this cut always fits.
    const CFat32BootView view(s.Sub(kBlockOffset, kBlockBytes));
    const eFat32BootCheck sizes = CheckSizes(view);
    if (sizes != eFat32BootCheck::Ok) return sizes;
    if (view.ReservedSectors() == 0) return eFat32BootCheck::NoReservedSectors;
    if (view.FatCount() == 0) return eFat32BootCheck::NoFats;
    // These two words have no accessor, and a nonzero value in either marks FAT12 or FAT16.
    if (ReadLe16(view.m_block, kOffRootEntries) != 0) return eFat32BootCheck::FixedRootDirectory;
    if (ReadLe16(view.m_block, kOffSmallFatSectors) != 0) return eFat32BootCheck::SmallFatSize;
    if (view.SectorsPerFat() == 0) return eFat32BootCheck::NoFatSize;
    if (view.TotalSectors() == 0) return eFat32BootCheck::NoSectorCount;
    return eFat32BootCheck::Ok;
}

std::optional<CFat32BootView> CFat32BootView::From(ByteSpan bootSector)
{
    if (Check(bootSector) != eFat32BootCheck::Ok) return std::nullopt;
    return CFat32BootView(bootSector.Sub(kBlockOffset, kBlockBytes));
}

eFat32BootCheck CFat32BootView::CheckVolume(ByteSpan block)
{
    const std::optional<CFat32BootView> view = FromBlock(block);
    if (!view) return eFat32BootCheck::TooShort;
    const eFat32BootCheck sizes = CheckSizes(*view);
    if (sizes != eFat32BootCheck::Ok) return sizes;
    if (view->FatCount() == 0) return eFat32BootCheck::NoFats;
    if (view->SectorsPerFat() == 0) return eFat32BootCheck::NoFatSize;
    if (view->TotalSectors() == 0) return eFat32BootCheck::NoSectorCount;
    // Both factors fit 32 bits: the product fits 64.
    const uint64_t fatEnd = view->ReservedSectors() + static_cast<uint64_t>(view->FatCount()) * view->SectorsPerFat();
    if (fatEnd >= view->TotalSectors()) return eFat32BootCheck::DataPastEnd;
    return eFat32BootCheck::Ok;
}

std::optional<CFat32BootView> CFat32BootView::FromBlock(ByteSpan block)
{
    if (!block.data || block.size < kBlockBytes) return std::nullopt;
    return CFat32BootView(block.Sub(0, kBlockBytes));
}

uint32_t CFat32BootView::TotalSectors() const
{
    const uint16_t small = ReadLe16(m_block, kOffSmallTotalSectors);
    // A 16-bit count of 40000 is returned even when the 32-bit field also holds a value.
    return small != 0 ? small : ReadLe32(m_block, kOffTotalSectors);
}

std::string CFat32BootView::Label() const
{
    const ByteSpan bytes = LabelBytes();
    std::string label(reinterpret_cast<const char*>(bytes.data), bytes.size);
    // The two-character string keeps the NUL, so both blanks and NUL bytes are trimmed from the
    // end, and a label of padding only gives an empty string.
    const size_t end = label.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : label.substr(0, end + 1);
}

bool CFat32BootView::NamesFat32() const { return std::memcmp(m_block.data + kOffFileSystemType, "FAT32", 5) == 0; }

bool CFat32BootView::ReservedIsZero() const
{
    const uint8_t* reserved = m_block.data + kOffReserved;
    return std::all_of(reserved, reserved + kReservedBytes, [](uint8_t b) { return b == 0; });
}

}  // namespace ondisk
