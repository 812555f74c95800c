#include "PartitionTable.h"

#include <cstdio>

namespace diskarb {
namespace {

struct MbrTypeName {
    uint8_t type;
    const char* name;
};

// Content names of MBR partition types, as the engine's partition-type table
// reads them back.
// clang-format off
const MbrTypeName kMbrTypeNames[] = {
    {0x01, "DOS_FAT_12"},     {0x04, "DOS_FAT_16_S"},   {0x06, "DOS_FAT_16"},
    {0x07, "Windows_NTFS"},   {0x0B, "DOS_FAT_32"},     {0x0C, "Windows_FAT_32"},
    {0x0E, "Windows_FAT_16"}, {0x42, "Windows_LDM"},    {0x82, "Linux_Swap"},
    {0x83, "Linux"},          {0x8E, "Linux_LVM"},      {0xA5, "FreeBSD"},
    {0xA6, "OpenBSD"},        {0xA7, "Apple_Rhapsody_UFS"}, {0xA8, "Apple_UFS"},
    {0xA9, "NetBSD"},         {0xAB, "Apple_Boot"},     {0xAF, "Apple_HFS"},
    {0xEE, "EFI"},            {0xFD, "Linux_RAID"},
};
// clang-format on

}  // namespace

PartitionTable ReadPartitionTable(const IByteSource& disk, uint32_t sectorBytes)
{
    if (sectorBytes < 512) return PartitionTable();
    std::vector<uint8_t> sector0 = disk.Read(0, sectorBytes);
    if (sector0.empty()) return PartitionTable();
    // A protective MBR means GPT; a damaged GPT then yields no slices rather
    // than the protective entry, as the kernel does.
    if (IsProtectiveMbr(ByteSpan(sector0))) return ReadGptTable(disk, sectorBytes);
    return ReadMbrTable(disk, sectorBytes, ByteSpan(sector0));
}

std::string GuidText(const Identifier& g)
{
    char text[40];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", g[3],
                  g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    return text;
}

std::string PartitionContent(eTableScheme scheme, const PartitionEntry& entry)
{
    if (scheme == eTableScheme::Gpt) return GuidText(entry.typeGuid);
    if (scheme != eTableScheme::Mbr) return std::string();
    for (const MbrTypeName& t : kMbrTypeNames)
        if (t.type == entry.mbrType) return t.name;
    char text[8];
    std::snprintf(text, sizeof(text), "0x%02X", entry.mbrType);
    return text;
}

}  // namespace diskarb
